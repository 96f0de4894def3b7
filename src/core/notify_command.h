#pragma once

// The `notify` command: a page's notification as a desktop notification.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/app.h"
#include "shell/services.h"

namespace zelvo {

inline constexpr size_t kNotificationTitleLimit = 120;
inline constexpr size_t kNotificationBodyLimit = 400;

// The first `limit` code points of `text`, cut only between whole UTF-8
// sequences. A byte that does not begin a well-formed sequence counts as one
// unit of its own, so a malformed text is shortened without reading past it.
std::string first_code_points(std::string_view text, size_t limit);

// The notification that a page's title and body become.
shell::Notification notification_for(std::string_view title, std::string_view body);

// Hands the notification to the application's service; `done` runs once with
// the service's answer. A click on the notification's body brings the
// application forward (show_app), as the tray's open item does.
void notify(shell::App& app, std::string_view title, std::string_view body, std::function<void(Status)> done);

}  // namespace zelvo
