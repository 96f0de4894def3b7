#pragma once

// Keeps a window's page coming back by itself. A main-frame load that the
// window took as its own (its page's navigation, the shell's load, its
// history: see WebViewHooks) and that fails at the network level, or whose
// connection receives nothing for minutes, is replaced by the application's
// error page, shown in place of the address that failed (so the history
// keeps one entry for it) and naming the site it stands for. A slow server
// is never cut off: only silence counts, and a form's request waits for its
// answer as long as the server takes. A failed GET is tried again with a
// growing pause, and at once when the network comes back; a form (POST) is
// never sent again by itself: its error page leads back to the form. A load
// the window refused, or that a frame or another origin started, gets
// nothing: the page the window shows stays.
//
// A crashed page process is answered with a reload of the page, deferred
// until the view is shown again for a hidden window, and with the error page
// when crashes repeat too fast or the page was a form's answer. A load that
// shows nothing for a second gets a thin progress bar over the top of the
// window.
//
// The error page is the application's content: while it is shown the window
// answers no command (see shows_error_page()), and its title strip is
// moved and maximized from here, natively. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/glib/source.h"
#include "shell/window/load_recovery_rules.h"

namespace zelvo::shell::gtk {

class WebWindow;
class WebViewHooks;

class LoadRecovery {
 public:
  // Watches `view`, the web view of `window`, whose navigations `hooks`
  // judges. The progress bar goes over the view when the view sits in an
  // overlay.
  LoadRecovery(WebWindow& window, WebKitWebView* view, WebViewHooks& hooks);
  ~LoadRecovery();
  LoadRecovery(const LoadRecovery&) = delete;
  LoadRecovery& operator=(const LoadRecovery&) = delete;

  // Whether the view shows the application's error page (or is about to).
  bool shows_error_page() const { return showing_error_ || error_pending_; }

 private:
  void show_error_page(const std::string& address, ErrorPageCause cause, const std::string& technical, bool post);
  void retry();
  void reload_page();
  void watch_for_stall(std::chrono::milliseconds wait);
  void check_stall();
  void show_progress();
  void hide_progress();

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_map(GtkWidget*, gpointer self);
  static void on_progress(GObject*, GParamSpec*, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);

  WebWindow& window_;
  WebKitWebView* view_;
  WebViewHooks& hooks_;
  GtkWidget* progress_ = nullptr;  // owned by the overlay

  std::string failed_address_;
  int failures_ = 0;
  bool showing_error_ = false;
  bool error_pending_ = false;  // the error page is loading
  bool error_post_ = false;     // the error page stands for a form: never retried by itself
  bool stalled_ = false;        // the shell stopped a silent load
  bool responded_ = false;      // the main frame's load under way has its answer
  RecoveryClock::time_point last_received_{};
  bool reload_when_shown_ = false;
  CrashLoopGuard crashes_;

  OneShotTimer retry_timer_;
  OneShotTimer stall_timer_;
  OneShotTimer progress_timer_;
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
