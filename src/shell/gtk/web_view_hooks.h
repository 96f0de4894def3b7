#pragma once

// The web view's questions to the window's hooks: whether a navigation may
// go on (and which responses become downloads), whether a page's new-window
// request gets a popup (shown once the engine says it is ready, with the
// geometry the page asked for), the page's title, and a page closing its own
// window (a popup closes; any other window is asked to, like its close
// button asks). Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "shell/gtk/signal_connection.h"

namespace zelvo::shell::gtk {

class WebWindow;

class WebViewHooks {
 public:
  // Answers the questions of `view`, the web view of `window`, with the hooks
  // of the window's description.
  WebViewHooks(WebWindow& window, WebKitWebView* view);
  WebViewHooks(const WebViewHooks&) = delete;
  WebViewHooks& operator=(const WebViewHooks&) = delete;

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_title(GObject*, GParamSpec*, gpointer self);

  WebWindow& window_;
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
