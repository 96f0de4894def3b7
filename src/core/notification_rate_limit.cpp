/*
 * Keeps one token bucket for each window label, made at the label's first notification.
 */
#include "core/notification_rate_limit.h"

namespace zelvo {

bool NotificationRateLimit::admit(std::string_view window_label, Clock::time_point now) {
  auto found = windows_.find(window_label);
  if (found == windows_.end()) {
    // The sweep runs before a 33rd label is added. It is no hard cap: when no bucket is full, the
    // map still grows.
    if (windows_.size() >= kKeptWindows) forget_full_buckets(now);
    found = windows_
                .emplace(std::string(window_label), shell::TokenBucket(kNotificationBurst, kNotificationInterval, now))
                .first;
  }
  return found->second.try_take(now);
}

void NotificationRateLimit::forget_full_buckets(Clock::time_point now) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (it->second.full(now))
      it = windows_.erase(it);
    else
      ++it;
  }
}

}  // namespace zelvo
