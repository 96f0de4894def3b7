/*
 * Reports the error through the callback before the call returns, and does nothing else with the
 * request.
 */
#include "shell/desktop/unregistered_services.h"

namespace zelvo::shell {

void UnregisteredNotifications::show(Notification, std::function<void(Status)> done) {
  // Calling an empty std::function would throw.
  if (done) done(make_error("o serviço de notificações não foi registrado"));
}

void UnregisteredUrlOpener::open(std::string, std::string_view, std::function<void(Status)> done) {
  if (done) done(make_error("o abridor de endereços não foi registrado"));
}

}  // namespace zelvo::shell
