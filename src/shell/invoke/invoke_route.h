#pragma once

// Where one page call goes, in the order every backend checks it:
//   1. a call that is too large or whose header cannot be read is refused;
//   2. a call that the access policy does not allow for the calling window
//      and the page's address is refused, before its arguments are read;
//   3. the shell's own commands (print, start dragging, toggle maximize) are
//      carried out by the backend and answer null;
//   4. a call whose arguments cannot be read is refused;
//   5. every other call goes to the application's command handler, and one
//      that it does not take is refused as not found.
// The texts of the refusals are the ones the page's promise rejects with;
// they name the command as shown_command_name cuts it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/invoke/access_verdicts.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/invoke/invoke_request.h"
#include "shell/invoke/script_reply.h"
#include "shell/window.h"

namespace zelvo::shell {

std::string not_allowed_message(std::string_view command, std::string_view window_label);
std::string not_found_message(std::string_view command);

// Whether `policy` lets the page at `page_url` (as text) run `command` in the
// window labelled `window_label`. Without a policy, or for an address that
// does not parse, nothing is allowed.
bool invoke_allowed(const AccessPolicy& policy, std::string_view command, std::string_view window_label,
                    std::string_view page_url);

// The shell's built-in page commands, which the backend carries out.
enum class ShellCommand { Print, StartDragging, ToggleMaximize };

// The shell command that `command` names, if it names one.
std::optional<ShellCommand> shell_command(std::string_view command);

// What a call is checked against and handed to.
struct InvokeRoute {
  App& app;  // handed to the command handler
  const AccessPolicy& policy;
  const CommandHandler& handler;
  WindowHandle window;  // the calling window: the policy judges its label
  // Carries out a shell command for the calling window. It runs before the
  // call is answered; work that must not run inside the engine's callback
  // (a print dialog with a loop of its own) is queued by the backend.
  std::function<void(ShellCommand)> run_shell_command;
  // Where the policy's verdicts are kept between calls, if anywhere.
  AccessVerdicts* verdicts = nullptr;
};

// Checks `request` (an error: the refusal of a call that could not be read)
// and sends it on; `reply` gets the call's one answer, now or, from the
// handler, later.
void route_invoke(Result<InvokeRequest> request, const InvokeRoute& route,
                  const std::shared_ptr<ScriptReply>& reply);

}  // namespace zelvo::shell
