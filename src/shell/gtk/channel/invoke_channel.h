#pragma once

// The script-to-native command channel of one web view.
//
// The page gets `window.__ZELVO_SHELL__` from a user script in its own world.
// Its requests go, as DOM events, to a relay script in the shell's isolated
// world, which adds the document's address and posts them to the native
// handler registered only in that world. Page script cannot reach the
// handler or forge the address, and iframes never get the relay, so only the
// top-level document of a window can call a command. What a call means and
// where it goes is decided in shell::route_invoke; this is the WebKitGTK end.
// The engine lets a popup's page post to its opener's handler: a call is
// judged as the window whose page sent it (invoke_sender.h).

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "shell/gtk/glib/signal_connection.h"
#include "shell/invoke/invoke_route.h"

namespace zelvo::shell::gtk {

class ShellApp;
class WebWindow;

// The isolated script world that holds the relay and the native handler.
inline constexpr const char* kShellScriptWorld = "zelvo-shell";
inline constexpr const char* kInvokeHandlerName = "zelvoShellInvoke";

class InvokeChannel {
 public:
  // Adds the bridge and relay scripts to `content` (before any other script
  // of the window) and listens for requests. Main thread only.
  InvokeChannel(ShellApp& app, WebWindow& window, WebKitUserContentManager* content);
  ~InvokeChannel();
  InvokeChannel(const InvokeChannel&) = delete;
  InvokeChannel& operator=(const InvokeChannel&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);
  // Checks and sends on a call of `sender`'s page (null: no page owned it).
  static void route_from(ShellApp& app, std::shared_ptr<WebWindow> sender, Result<InvokeRequest> request,
                         const std::shared_ptr<ScriptReply>& pending);
  // Carries out one of the shell's own commands for the calling window.
  static void run(ShellApp& app, const std::weak_ptr<WebWindow>& window, ShellCommand command);

  ShellApp& app_;
  WebWindow& window_;
  WebKitUserContentManager* content_;
  SignalConnection message_connection_;
};

}  // namespace zelvo::shell::gtk
