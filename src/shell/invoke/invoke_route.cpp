/*
 * Takes one decoded page call to its single answer. route_invoke passes the command, window label
 * and page address to the access check, either through the kept verdicts or directly through
 * invoke_allowed, then matches the shell's own names, and last decodes the arguments and builds an
 * Invocation for the application's handler. Each early return has already answered through the
 * shared ScriptReply, so the steps below it can rely on what was checked above.
 */
#include "shell/invoke/invoke_route.h"

#include <optional>
#include <utility>

#include "shell/invoke/command_timing.h"
#include "shell/invoke/invoke_limits.h"
#include "url/url.h"

namespace zelvo::shell {

std::string not_allowed_message(std::string_view command, std::string_view window_label) {
  // The command text comes from the page, so it is shortened: a 200-byte ASCII name shows its
  // first 64 characters and "…". The window label is shown whole.
  return "o comando \"" + shown_command_name(command) + "\" não é permitido para esta página na janela \"" +
         std::string(window_label) + "\"";
}

std::string not_found_message(std::string_view command) {
  return "o comando \"" + shown_command_name(command) + "\" não existe";
}

bool invoke_allowed(const AccessPolicy& policy, std::string_view command, std::string_view window_label,
                    std::string_view page_url) {
  if (!policy) return false;
  auto page = url::URL::parse(page_url);
  if (!page) return false;
  return policy(command, window_label, *page);
}

std::optional<ShellCommand> shell_command(std::string_view command) {
  if (command == kPrintCommand) return ShellCommand::Print;
  if (command == kStartDraggingCommand) return ShellCommand::StartDragging;
  if (command == kToggleMaximizeCommand) return ShellCommand::ToggleMaximize;
  return std::nullopt;
}

void route_invoke(Result<InvokeRequest> request, const InvokeRoute& route,
                  const std::shared_ptr<ScriptReply>& reply) {
  if (!request) {
    reply->reject_text(request.error().message);
    return;
  }
  const std::string& command = request->command;
  // A call without a window is judged under the empty label.
  const std::string_view label = route.window ? std::string_view(route.window->label()) : std::string_view();
  bool allowed = false;
  {
    StageTimer timer(CommandStage::AccessCheck);
    allowed = route.verdicts ? route.verdicts->allowed(route.policy, command, label, request->page)
                             : invoke_allowed(route.policy, command, label, request->page);
  }
  if (!allowed) {
    reply->reject_text(not_allowed_message(command, label));
    return;
  }

  // Matched before the handler is considered, so an application command with one of these three
  // names would not be reached.
  if (auto own = shell_command(command)) {
    if (route.run_shell_command) route.run_shell_command(*own);
    reply->resolve_json("null");
    return;
  }

  std::optional<Arguments> arguments;
  {
    StageTimer timer(CommandStage::Decode);
    arguments = decode_invoke_arguments(request->arguments);
  }
  if (!arguments) {
    reply->reject_text(std::string(kUnreadableCallMessage));
    return;
  }
  bool taken = false;
  if (route.handler) {
    StageTimer timer(CommandStage::Dispatch);
    // The responder holds its own reference to the reply, so a handler may keep it and answer
    // after this function has returned. If it took the call but lets the responder go unanswered,
    // ScriptReply's destructor rejects the call.
    Invocation call{command, std::move(*arguments), route.window,
                    Responder([reply](bool ok, std::string json) {
                      if (ok)
                        reply->resolve_json(std::move(json));
                      else
                        reply->reject_json(std::move(json));
                    })};
    taken = route.handler(route.app, call);
  }
  // A call the handler did not take gets the shell's answer, unless the
  // handler answered it anyway.
  if (!taken) reply->reject_text(not_found_message(command));
}

}  // namespace zelvo::shell
