#include "shell/desktop/unregistered_services.h"

namespace zelvo::shell {

void UnregisteredNotifications::show(Notification, std::function<void(Status)> done) {
  if (done) done(make_error("the notification service was not registered"));
}

void UnregisteredUrlOpener::open(std::string, std::string_view, std::function<void(Status)> done) {
  if (done) done(make_error("the URL opener was not registered"));
}

}  // namespace zelvo::shell
