/*
 * Finds a window's token bucket by its label, makes it on first use, and lets that bucket decide.
 */
#include "shell/support/per_window_rate_limit.h"

namespace zelvo::shell {

bool PerWindowRateLimit::admit(std::string_view window_label, Clock::time_point now) {
  auto found = windows_.find(window_label);
  if (found == windows_.end()) {
    // Buckets still short of their burst survive the sweep, so the map can grow past kKeptWindows.
    if (windows_.size() >= kKeptWindows) forget_full_buckets(now);
    found = windows_.emplace(std::string(window_label), TokenBucket(burst_, refill_every_, now)).first;
  }
  return found->second.try_take(now);
}

void PerWindowRateLimit::forget_full_buckets(Clock::time_point now) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (it->second.full(now))
      it = windows_.erase(it);
    else
      ++it;
  }
}

}  // namespace zelvo::shell
