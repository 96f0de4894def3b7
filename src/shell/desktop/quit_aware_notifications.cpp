/*
 * Puts a check of the quit flag around a notification's click callback, then hands the
 * notification to the wrapped service.
 */
#include "shell/desktop/quit_aware_notifications.h"

#include <utility>

namespace zelvo::shell {

QuitAwareNotifications::QuitAwareNotifications(std::unique_ptr<NotificationService> service, QuitFlag quitting)
    : service_(std::move(service)), quitting_(std::move(quitting)) {}

void QuitAwareNotifications::show(Notification notification, std::function<void(Status)> done) {
  if (notification.on_click) {
    // The flag is read at each click, and the callback shares its ownership, so it does not depend
    // on this object's lifetime.
    notification.on_click = [click = std::move(notification.on_click), quitting = quitting_] {
      if (!quitting->load()) click();
    };
  }
  service_->show(std::move(notification), std::move(done));
}

}  // namespace zelvo::shell
