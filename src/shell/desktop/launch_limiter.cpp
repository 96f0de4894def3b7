/*
 * Keeps one token bucket per source label, made on its first call, and a flag that tells the first
 * refusal from the following ones.
 */
#include "shell/desktop/launch_limiter.h"

namespace zelvo::shell {

LaunchVerdict LaunchLimiter::admit(const std::string& source, Clock::time_point now) {
  auto found = windows_.find(source);
  if (found == windows_.end()) found = windows_.emplace(source, Window{TokenBucket(burst_, period_, now)}).first;
  Window& window = found->second;
  if (window.bucket.try_take(now)) {
    // Clearing the flag makes the next refusal a DropFirst again.
    window.dropping = false;
    return LaunchVerdict::Launch;
  }
  if (window.dropping) return LaunchVerdict::DropFollowing;
  window.dropping = true;
  return LaunchVerdict::DropFirst;
}

}  // namespace zelvo::shell
