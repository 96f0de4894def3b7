#pragma once

// How many notifications a window's pages may show: a burst of ten, then one
// a second. A page that calls the Notification API in a loop would otherwise
// bury the desktop in notifications and keep the main loop busy handing them
// to the notification daemon.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "shell/support/token_bucket.h"

namespace zelvo {

inline constexpr std::size_t kNotificationBurst = 10;
inline constexpr std::chrono::seconds kNotificationInterval{1};

// The text a notification past the limit is refused with.
inline constexpr std::string_view kNotificationLimitMessage =
    "limite de notificações excedido: no máximo 10 seguidas e depois 1 por segundo";

class NotificationRateLimit {
 public:
  using Clock = shell::TokenBucket::Clock;

  // Whether the window labelled `window_label` may show a notification at
  // `now`; if so, it is counted.
  bool admit(std::string_view window_label, Clock::time_point now);

 private:
  // Windows come and go (popups get new labels); buckets that are full again
  // hold nothing worth keeping and are dropped when the map grows.
  static constexpr std::size_t kKeptWindows = 32;
  void forget_full_buckets(Clock::time_point now);

  std::map<std::string, shell::TokenBucket, std::less<>> windows_;
};

}  // namespace zelvo
