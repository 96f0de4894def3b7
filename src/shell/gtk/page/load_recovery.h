#pragma once

// Keeps a window's page coming back by itself. A main-frame load that fails
// at the network level, or gets no answer in time, is replaced by the
// application's error page, shown in place of the address that failed (so
// the history keeps one entry for it) and retried with a growing pause, and
// at once when the network comes back. A crashed page process is answered
// with a reload of the page, deferred until the view is shown again for a
// hidden window, and with the error page when crashes repeat too fast. A load
// that shows nothing for a second gets a thin progress bar over the top of
// the window.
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

class LoadRecovery {
 public:
  // Watches `view`, the web view of `window`. The progress bar goes over the
  // view when the view sits in an overlay.
  LoadRecovery(WebWindow& window, WebKitWebView* view);
  ~LoadRecovery();
  LoadRecovery(const LoadRecovery&) = delete;
  LoadRecovery& operator=(const LoadRecovery&) = delete;

  // Whether the view shows the application's error page (or is about to).
  bool shows_error_page() const { return showing_error_ || error_pending_; }

 private:
  void show_error_page(const std::string& address, const std::string& technical);
  void retry();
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
  GtkWidget* progress_ = nullptr;  // owned by the overlay

  std::string failed_address_;
  int failures_ = 0;
  bool showing_error_ = false;
  bool error_pending_ = false;  // the error page is loading
  bool timed_out_ = false;
  bool reload_when_shown_ = false;
  CrashLoopGuard crashes_;

  OneShotTimer retry_timer_;
  OneShotTimer answer_timer_;
  OneShotTimer progress_timer_;
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
