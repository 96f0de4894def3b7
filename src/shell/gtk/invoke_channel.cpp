/*
 * Carries command calls from a page's scripts to the application and sends the answers back. The
 * constructor injects two scripts and registers a message handler; each message then goes through
 * on_message to handle, which parses it, asks the access policy, and either runs one of three
 * built-in window commands or passes the call to the application's handler. Every path shares one
 * ScriptReply, created before the first check so that refusals are answered too.
 */
#include "shell/gtk/invoke_channel.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "shell/command.h"
#include "shell/gtk/script_reply.h"
#include "shell/gtk/shell_app.h"
#include "shell_scripts.h"
#include "shell/gtk/web_window.h"
#include "url/url.h"

namespace zelvo::shell::gtk {

namespace {

struct Request {
  std::string command;
  Arguments arguments;
  std::string page;
};

// Parses without exceptions: malformed text yields a discarded value, which fails the object test
// like an array or a number would. Command and page must both be strings, otherwise there is no
// request.
std::optional<Request> read_request(JSCValue* message) {
  if (!jsc_value_is_string(message)) return std::nullopt;
  GCharPtr text(jsc_value_to_string(message));
  auto json = nlohmann::json::parse(text.get() ? text.get() : "", nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  auto command = json.find("command");
  auto page = json.find("page");
  if (command == json.end() || !command->is_string() || page == json.end() || !page->is_string())
    return std::nullopt;

  // The empty object stands when the message has neither a bytes array nor args, or when args is
  // null. A bytes array wins over args if both are present.
  Request request{command->get<std::string>(), JsonArguments{"{}"}, page->get<std::string>()};
  auto bytes = json.find("bytes");
  if (bytes != json.end() && bytes->is_array()) {
    ByteArguments payload;
    payload.bytes.reserve(bytes->size());
    for (const auto& byte : *bytes) {
      // One bad element refuses the whole request: 255 passes, while 256, -1 and 1.5 do not. The
      // range test comes before the narrowing cast, which would turn 256 into 0.
      if (!byte.is_number_unsigned() || byte.get<uint64_t>() > 255) return std::nullopt;
      payload.bytes.push_back(static_cast<uint8_t>(byte.get<uint64_t>()));
    }
    request.arguments = std::move(payload);
  } else if (auto args = json.find("args"); args != json.end() && !args->is_null()) {
    // Serialised again from the parsed value, so the handler gets valid JSON text, though not
    // necessarily an object: an args of [1] arrives as "[1]".
    request.arguments = JsonArguments{args->dump()};
  }
  return request;
}

}  // namespace

std::string not_allowed_message(std::string_view command, std::string_view window_label) {
  return "command \"" + std::string(command) + "\" not allowed on window \"" + std::string(window_label) +
         "\" for this page";
}

std::string not_found_message(std::string_view command) {
  return "command \"" + std::string(command) + "\" not found";
}

InvokeChannel::InvokeChannel(ShellApp& app, WebWindow& window, WebKitUserContentManager* content)
    : app_(app), window_(window), content_(content) {
  // User scripts are boxed values, not GObjects: each is added and released
  // at once, the content manager keeps its own reference.
  auto add = [content](std::string_view source, const char* world) {
    // A string_view need not end in a null byte, which the C functions rely on, hence the copy.
    std::string text(source);
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr,
                                                 nullptr)
              : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  // The relay runs in the shell's own script world, the bridge (null world) in the page's. Both go
  // into the top frame only, at document start, before the page's own scripts run.
  add(scripts::shell_relay_script, kShellScriptWorld);
  add(scripts::shell_bridge_script, nullptr);

  webkit_user_content_manager_register_script_message_handler_with_reply(content, kInvokeHandlerName,
                                                                         kShellScriptWorld);
  // The handler name is the signal's detail, so messages to other handlers don't arrive here.
  std::string signal = std::string("script-message-with-reply-received::") + kInvokeHandlerName;
  message_connection_ =
      SignalConnection(content, signal.c_str(), G_CALLBACK(&InvokeChannel::on_message), this);
}

// Disconnecting first keeps a message from reaching a half-destroyed channel. The content manager
// must still be alive here.
InvokeChannel::~InvokeChannel() {
  message_connection_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kInvokeHandlerName,
                                                                         kShellScriptWorld);
}

// Denies by default: without a policy, or with a page URL that does not parse, the policy is not
// consulted and the answer is no.
bool InvokeChannel::allowed(std::string_view command, std::string_view page_url) const {
  const auto& policy = app_.config().access_policy;
  if (!policy) return false;
  auto page = url::URL::parse(page_url);
  if (!page) return false;
  return policy(command, window_.label(), *page);
}

gboolean InvokeChannel::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<InvokeChannel*>(self)->handle(message, reply);
  // TRUE marks the message as handled, which also covers a reply that is sent later.
  return TRUE;
}

void InvokeChannel::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto request = read_request(message);
  // Shared, because the responder below holds a copy and may answer after this method has
  // returned. An unreadable request has no command name to pass, so an empty one is used.
  auto pending = std::make_shared<ScriptReply>(app_.main_thread(), jsc_value_get_context(message), reply,
                                               request ? request->command : std::string());
  if (!request) {
    pending->reject_text("the shell could not read the command call");
    return;
  }
  const std::string& command = request->command;
  // Stands ahead of the built-in commands, so printing, dragging and maximizing need the policy's
  // consent as well.
  if (!allowed(command, request->page)) {
    pending->reject_text(not_allowed_message(command, window_.label()));
    return;
  }

  if (command == kPrintCommand) {
    pending->resolve_json("null");
    // The print dialog runs a loop of its own; it opens after this callback.
    auto weak = window_.weak_from_this();
    // Held weakly, since the window may be gone by the time the posted task runs; printing is then
    // skipped.
    app_.main_thread()->post_later([weak] {
      if (auto window = weak.lock()) window->print_page();
    });
    return;
  }
  if (command == kStartDraggingCommand) {
    window_.start_dragging();
    pending->resolve_json("null");
    return;
  }
  if (command == kToggleMaximizeCommand) {
    window_.toggle_maximize();
    pending->resolve_json("null");
    return;
  }

  const auto& handler = app_.command_handler();
  bool taken = false;
  if (handler) {
    // Only the arguments are moved out of the request, so `command` stays valid for the not-found
    // message below. The call carries a shared reference to the window, which keeps it alive as
    // long as the handler holds on to that.
    Invocation call{command, std::move(request->arguments), window_.shared_from_this(),
                    Responder([pending](bool ok, std::string json) {
                      if (ok)
                        pending->resolve_json(std::move(json));
                      else
                        pending->reject_json(std::move(json));
                    })};
    // Returning true means the handler has answered or will do so later through the responder;
    // nothing here waits for it. With no handler set, `taken` stays false and the command is
    // reported as not found.
    taken = handler(app_, call);
  }
  // A call the handler did not take gets the shell's answer, unless the
  // handler answered it anyway.
  if (!taken) pending->reject_text(not_found_message(command));
}

}  // namespace zelvo::shell::gtk
