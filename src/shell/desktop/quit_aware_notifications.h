#pragma once

// The notification service as the application sees it: the service the
// backend registered, whose clicks reach the application only until it starts
// to quit. A daemon may report a click on a notification at any time, also
// after the user chose to quit (the notification is still on screen); bringing
// windows forward then would fight the quit, so such a click is dropped.

#include <atomic>
#include <functional>
#include <memory>

#include "shell/services.h"

namespace zelvo::shell {

// Set once, from any thread, when the application starts to quit.
using QuitFlag = std::shared_ptr<const std::atomic<bool>>;

class QuitAwareNotifications final : public NotificationService {
 public:
  QuitAwareNotifications(std::unique_ptr<NotificationService> service, QuitFlag quitting);

  // Shows the notification through the wrapped service; its on_click, if it
  // has one, runs only while the flag is not set.
  void show(Notification notification, std::function<void(Status)> done) override;

 private:
  std::unique_ptr<NotificationService> service_;
  QuitFlag quitting_;
};

}  // namespace zelvo::shell
