#include "core/command_dispatcher.h"

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/badge_command.h"
#include "core/command_arguments.h"
#include "core/command_names.h"
#include "core/notify_command.h"
#include "core/open_outside_command.h"

namespace zelvo {
namespace {

// A failure reaches the page as a JSON string. Texts from the desktop's
// services are passed on as they come, so a malformed byte is replaced
// rather than allowed to fail the answer.
std::string json_text(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void answer(shell::Responder& responder, const Status& status) {
  if (status.ok()) {
    responder.resolve("null");
  } else {
    responder.reject(json_text(status.error().message));
  }
}

void run_set_badge(shell::App& app, shell::Invocation& call) {
  if (!call.window) {
    answer(call.responder, make_error("o comando `set_badge` precisa da janela da página, e a página não está em nenhuma"));
    return;
  }
  auto arguments = decode_badge_arguments(call.arguments);
  if (!arguments) {
    answer(call.responder, arguments.error());
    return;
  }
  answer(call.responder, set_badge(app, arguments->count));
}

void run_open_outside(shell::App& app, shell::Invocation& call) {
  auto arguments = decode_open_outside_arguments(call.arguments);
  if (!arguments) {
    answer(call.responder, arguments.error());
    return;
  }
  // The opener answers later, on the main thread, so that a page's flood of
  // calls never holds the main loop while handlers start.
  const std::string source = call.window ? call.window->label() : std::string();
  open_outside(app.url_opener(), source, arguments->url,
               [responder = call.responder](Status status) mutable { answer(responder, status); });
}

}  // namespace

void CommandDispatcher::run_notify(shell::App& app, shell::Invocation& call) {
  auto arguments = decode_notify_arguments(call.arguments);
  if (!arguments) {
    answer(call.responder, arguments.error());
    return;
  }
  // Counted after decoding, so a call refused for its arguments uses up
  // nothing; a call past the limit never reaches the notification service.
  const std::string_view label = call.window ? std::string_view(call.window->label()) : std::string_view();
  if (!notifications_.admit(label, now_())) {
    answer(call.responder, make_error(std::string(kNotificationLimitMessage)));
    return;
  }
  // The service answers later, on the main thread; the responder's copy
  // carries the page's promise until then.
  notify(app, arguments->title, arguments->body,
         [responder = call.responder](Status status) mutable { answer(responder, status); });
}

bool CommandDispatcher::dispatch(shell::App& app, shell::Invocation& call) {
  // Whole-name, byte-for-byte comparison: no case folding and no trimming.
  if (call.command == kSetBadgeCommand) {
    run_set_badge(app, call);
  } else if (call.command == kNotifyCommand) {
    run_notify(app, call);
  } else if (call.command == kOpenOutsideCommand) {
    run_open_outside(app, call);
  } else {
    return false;
  }
  return true;
}

shell::CommandHandler make_command_handler() {
  auto dispatcher = std::make_shared<CommandDispatcher>();
  return [dispatcher](shell::App& app, shell::Invocation& call) { return dispatcher->dispatch(app, call); };
}

}  // namespace zelvo
