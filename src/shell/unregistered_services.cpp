/*
 * Answers every notification and URL request with an error, through the callback (if one is set)
 * or as the Status.
 */
#include "shell/unregistered_services.h"

namespace zelvo::shell {

void UnregisteredNotifications::show(Notification, std::function<void(Status)> done) {
  if (done) done(make_error("the notification service was not registered"));
}

Status UnregisteredUrlOpener::open(std::string_view) { return make_error("the URL opener was not registered"); }

}  // namespace zelvo::shell
