#include "core/notify_command.h"

#include <algorithm>
#include <utility>

#include "core/window_routines.h"
#include "url/utf8.h"

namespace zelvo {

std::string first_code_points(std::string_view text, size_t limit) {
  size_t end = 0;
  for (size_t units = 0; units < limit && end < text.size(); ++units) {
    // A byte that starts no valid sequence counts as one character.
    end += std::max<size_t>(url::valid_sequence_length(text, end), 1);
  }
  return std::string(text.substr(0, end));
}

shell::Notification notification_for(std::string_view title, std::string_view body) {
  return shell::Notification{first_code_points(title, kNotificationTitleLimit),
                             first_code_points(body, kNotificationBodyLimit)};
}

void notify(shell::App& app, std::string_view title, std::string_view body, std::function<void(Status)> done) {
  shell::Notification notification = notification_for(title, body);
  // The shell owns its notification service and drops clicks once the
  // application is on its way out, so the application outlives every click.
  notification.on_click = [&app] { show_app(app); };
  app.notifications().show(std::move(notification), std::move(done));
}

}  // namespace zelvo
