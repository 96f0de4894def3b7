#pragma once

// One native window with one web view. The object is also the handle that
// the core keeps: every shell::Window method runs on the main thread (see
// MainThread) and answers an error once the native window is gone.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/signal_connection.h"
#include "shell/window.h"

namespace zelvo::shell::gtk {

class ShellApp;
class InvokeChannel;

class WebWindow final : public shell::Window, public std::enable_shared_from_this<WebWindow> {
 public:
  // Builds the native window and its web view; main thread only. The window
  // is shown (or, for a popup, shown when the engine says it is ready) by
  // open().
  static Result<std::shared_ptr<WebWindow>> create(ShellApp& app, WindowDescription description);
  ~WebWindow() override;

  // Shows the window and loads its first page; main thread only.
  void open();

  const Label& label() const override { return label_; }

  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> inner_size() override;

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  Status maximize() override;
  Status unmaximize() override;
  Status set_position(PhysicalPosition position) override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_title(std::string_view title) override;

  Status show_webview() override;
  Status hide_webview() override;
  Status navigate(const url::URL& url) override;

  Status set_badge_count(std::optional<int64_t> count) override;
  Status set_badge_label(std::optional<std::string> label) override;

  // Main thread only; null once the window is gone.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  const WindowDescription& description() const { return description_; }
  const std::shared_ptr<MainThread>& main_thread() const { return main_thread_; }
  // The opener's view, for a window made for a page's new-window request.
  WebKitWebView* opener() const;

  // The shell's built-in window commands, run for the page; main thread only.
  void start_dragging();
  void toggle_maximize();
  void print_page();

  // Closes the native window without asking; main thread only.
  void destroy();

 private:
  WebWindow(ShellApp& app, WindowDescription description);
  // Whether the primary pointer button is down at this moment.
  bool primary_button_held() const;
  Status build();
  template <class F>
  auto on_main(F&& task);

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView*, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_title(GObject*, GParamSpec*, gpointer self);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);

  void remember_position();

  ShellApp* app_;
  std::shared_ptr<MainThread> main_thread_;
  Label label_;
  WindowDescription description_;
  GObjectPtr<WebKitUserContentManager> content_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* web_view_ = nullptr;
  std::unique_ptr<InvokeChannel> channel_;
  std::vector<SignalConnection> connections_;

  // The window manager re-centres a window that is shown again, so the
  // position is kept here while the window is hidden.
  std::optional<std::pair<int, int>> kept_position_;
  std::optional<std::pair<int, int>> last_position_;
  std::optional<std::pair<int, int>> last_size_;
  // A size asked for while hidden on Wayland, applied again at the first
  // configure after the window is shown (see set_inner_size).
  std::optional<std::pair<int, int>> size_on_show_;

  struct Press {
    guint button = 0;
    double x_root = 0;
    double y_root = 0;
    guint32 time = 0;
  };
  std::optional<Press> last_press_;
  bool popup_ = false;
};

}  // namespace zelvo::shell::gtk
