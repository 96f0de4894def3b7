#pragma once

// How many notifications a window's pages may show: a burst of ten, then one
// a second. A page that calls the Notification API in a loop would otherwise
// bury the desktop in notifications and keep the main loop busy handing them
// to the notification daemon.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "shell/support/per_window_rate_limit.h"

namespace zelvo {

inline constexpr std::size_t kNotificationBurst = 10;
inline constexpr std::chrono::seconds kNotificationInterval{1};

// The text a notification past the limit is refused with.
inline constexpr std::string_view kNotificationLimitMessage =
    "limite de notificações excedido: no máximo 10 seguidas e depois 1 por segundo";

inline shell::PerWindowRateLimit make_notification_limit() {
  return shell::PerWindowRateLimit(kNotificationBurst, kNotificationInterval);
}

}  // namespace zelvo
