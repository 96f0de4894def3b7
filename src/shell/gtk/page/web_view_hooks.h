#pragma once

// The web view's questions to the window's hooks: whether a navigation may
// go on, asked when it starts and again when the response of the window's
// own page arrives (with who started it, as far as the engine tells: the
// user's click, and the Referer that names the document that asked), which
// responses become downloads, whether a page's new-window
// request gets a popup (shown once the engine says it is ready, with the
// geometry the page asked for), the page's title, and a page closing its own
// window (a popup closes; any other window is asked to, like its close
// button asks). Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "shell/gtk/glib/signal_connection.h"
#include "shell/window.h"

namespace zelvo::shell::gtk {

class WebWindow;

class WebViewHooks {
 public:
  // Answers the questions of `view`, the web view of `window`, with the hooks
  // of the window's description.
  WebViewHooks(WebWindow& window, WebKitWebView* view);
  WebViewHooks(const WebViewHooks&) = delete;
  WebViewHooks& operator=(const WebViewHooks&) = delete;

  // The shell is about to load `uri` into the view itself (not a page): that
  // navigation and its redirects are the window's own.
  void shell_loads(std::string uri);

  struct Start {
    shell::Activation activation = shell::Activation::None;
    shell::Initiator initiator = shell::Initiator::OtherDocument;
  };
  // Who started the request of a download: what its navigation's start told,
  // or else what its Referer tells, without the user.
  Start start_of_download(WebKitURIRequest* request) const;

 private:
  // What the start of a navigation told, kept until its response.
  struct Started {
    std::string address;  // without the fragment
    Start start;
  };
  const Started* started(const std::string& address) const;
  static constexpr std::size_t kStartedKept = 64;

  bool decide_navigation(WebKitNavigationAction* action);
  bool decide_page_response(WebKitURIRequest* request);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_title(GObject*, GParamSpec*, gpointer self);

  WebWindow& window_;
  std::string page_uri_;          // the page the view shows, once committed
  std::string shell_load_uri_;    // the shell's load that has not started yet
  bool shell_load_chain_ = false;  // the shell's load runs, redirects included
  std::deque<Started> started_;   // newest last
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
