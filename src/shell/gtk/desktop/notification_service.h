#pragma once

// System notifications through the freedesktop notification daemon
// (org.freedesktop.Notifications on the session bus). What each one says is
// worked out by notification_arguments(); this service asks the daemon for
// its capabilities, sends the call and follows the clicks.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "shell/desktop/notification_arguments.h"
#include "shell/services.h"

namespace zelvo::shell::gtk {

class DbusNotificationService final : public shell::NotificationService {
 public:
  // How long a daemon may take, in all, to answer one notification (its
  // capabilities query included) before `done` reports a timeout. Desktop
  // daemons answer within milliseconds; ten seconds only catches one that
  // hangs, and the window stays responsive during the wait either way.
  static constexpr std::chrono::milliseconds kDefaultReplyTimeout{10'000};

  // `session_bus` may be null: every notification then fails with a text that
  // says so. `app_name` is the sender name the daemon shows; `origin`'s
  // empty fields are left out of every notification.
  explicit DbusNotificationService(GDBusConnection* session_bus, std::string app_name = "Zelvo",
                                   std::chrono::milliseconds reply_timeout = kDefaultReplyTimeout,
                                   NotificationOrigin origin = {});
  ~DbusNotificationService() override;

  // Sends the title and body as the page wrote them: invalid UTF-8 is
  // replaced (D-Bus strings must be valid), and the body's markup characters
  // are escaped when the daemon would otherwise interpret them. Must be called
  // on the main thread; `done` runs there too, exactly once. A notification
  // with `on_click` carries the "default" action, which daemons run on a
  // click on the notification's body (and draw as no button), and the
  // daemon's ActionInvoked for it runs `on_click` on the main thread.
  void show(Notification notification, std::function<void(Status)> done) override;

  // The state that pending calls share with the service; it outlives the
  // service when a reply is still on its way at shutdown.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace zelvo::shell::gtk
