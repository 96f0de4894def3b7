/*
 * Takes the command calls a page posts, decodes them and hands them to the shared route, with a
 * reply object carrying the answer back. A message is split into a token and a call: an unreadable
 * one goes to the route at once as an error, while a decoded one first passes through
 * find_invoke_sender to learn which window sent it. From that point the steps are static and carry
 * the application, window and request along, so they do not rely on the channel still existing.
 */
#include "shell/gtk/channel/invoke_channel.h"

#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/channel/invoke_sender.h"
#include "shell/gtk/channel/script_message_reply.h"
#include "shell/gtk/app/shell_app.h"
#include "shell/gtk/window/web_window.h"
#include "shell/gtk/page/user_scripts.h"
#include "shell/invoke/command_timing.h"
#include "shell/invoke/invoke_limits.h"
#include "shell/invoke/invoke_token.h"
#include "shell/invoke/invoke_route.h"
#include "shell_scripts.h"

namespace zelvo::shell::gtk {

InvokeChannel::InvokeChannel(ShellApp& app, WebWindow& window, WebKitUserContentManager* content)
    : app_(app), window_(window), content_(content) {
  add_user_script(content, scripts::shell_relay_script, ScriptFrames::TopOnly, kShellScriptWorld);
  add_user_script(content, scripts::shell_bridge_script, ScriptFrames::TopOnly);

  webkit_user_content_manager_register_script_message_handler_with_reply(content, kInvokeHandlerName,
                                                                         kShellScriptWorld);
  // The part after "::" is the signal's detail and narrows it to this handler, giving
  // "script-message-with-reply-received::zelvoShellInvoke".
  std::string signal = std::string("script-message-with-reply-received::") + kInvokeHandlerName;
  message_connection_ =
      SignalConnection(content, signal.c_str(), G_CALLBACK(&InvokeChannel::on_message), this);
}

InvokeChannel::~InvokeChannel() {
  // The signal holds a bare pointer to this object, so it is cut before anything else is torn
  // down.
  message_connection_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kInvokeHandlerName,
                                                                         kShellScriptWorld);
}

gboolean InvokeChannel::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<InvokeChannel*>(self)->handle(message, reply);
  return TRUE;
}

void InvokeChannel::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Timed for the command benchmark only when it asked for it at start-up.
  CommandCallTiming timing("");
  std::optional<TokenedCall> call;
  GCharPtr text;
  // Starts out as the error, so a message that is not a string, or that has no token to split off,
  // keeps it without a branch of its own.
  Result<InvokeRequest> request = make_error(std::string(kUnreadableCallMessage));
  {
    StageTimer timer(CommandStage::Decode);
    if (jsc_value_is_string(message)) {
      text = GCharPtr(jsc_value_to_string(message));
      if (text) call = split_invoke_token(text.get());
    }
    if (call) request = decode_invoke_request(call->call);
  }
  if (request) timing.rename(request->command);
  // Made before the request is moved on, while its command name can still be read; an unreadable
  // call gets an empty name.
  auto pending = make_script_reply(app_.main_thread(), jsc_value_get_context(message), reply,
                                   request ? shown_command_name(request->command) : std::string());
  if (!request) {
    // No command can come out of a failed decode, so the command callback is empty and the
    // channel's own window serves without a sender lookup.
    InvokeRoute route{app_, app_.config().access_policy, app_.command_handler(), window_.shared_from_this(),
                      [](ShellCommand) {}};
    route_invoke(std::move(request), route, pending);
    return;
  }
  // The call is judged as the window whose page sent it, which need not be
  // this channel's own window (see invoke_sender.h).
  ShellApp& app = app_;
  // The callback captures the application and not the channel, so the application must outlive it
  // but this window need not.
  find_invoke_sender(app_.windows_with_page_content(content_), std::string(call->token),
                     [&app, request = std::move(request), pending](std::shared_ptr<WebWindow> sender) mutable {
                       route_from(app, std::move(sender), std::move(request), pending);
                     });
}

// The request must hold a value, since its command is read here unchecked; handle() passes on
// decoded ones only.
void InvokeChannel::route_from(ShellApp& app, std::shared_ptr<WebWindow> sender, Result<InvokeRequest> request,
                               const std::shared_ptr<ScriptReply>& pending) {
  if (!sender) {
    pending->reject_text(std::string(kUnreadableCallMessage));
    return;
  }
  // The application's own page stands at the site's address but is not the
  // site's: it gets no command.
  if (sender->shows_error_page()) {
    pending->reject_text(not_allowed_message(request->command, sender->label()));
    return;
  }
  // Taken before the sender is moved into the route; being weak, it does not let the callback keep
  // a closed window alive.
  std::weak_ptr<WebWindow> weak = sender;
  InvokeRoute route{app, app.config().access_policy, app.command_handler(), std::move(sender),
                    [&app, weak](ShellCommand command) { run(app, weak, command); }, &app.access_verdicts()};
  route_invoke(std::move(request), route, pending);
}

void InvokeChannel::run(ShellApp& app, const std::weak_ptr<WebWindow>& weak, ShellCommand command) {
  auto window = weak.lock();
  if (!window) return;
  switch (command) {
    case ShellCommand::Print:
      // The print dialog runs a loop of its own; it opens after this callback.
      app.main_thread()->post_later([weak] {
        // The window can close between posting and running, so it is looked up again and printing
        // is dropped if it has gone.
        if (auto later = weak.lock()) later->print_page();
      });
      return;
    case ShellCommand::StartDragging:
      window->start_dragging();
      return;
    case ShellCommand::ToggleMaximize:
      window->toggle_maximize();
      return;
  }
}

}  // namespace zelvo::shell::gtk
