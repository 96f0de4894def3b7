#pragma once

// One native window with one web view: the shell::Window that the core keeps.
// Every shell::Window method runs on the main thread (see MainThread) and
// answers an error once the native window is gone. The work is done by the
// parts it assembles, one job each: the native window (NativeWindow), the
// command channel (InvokeChannel), the web view's hooks (WebViewHooks), the
// title-bar gestures (WindowDrag), printing (PagePrinting), camera and
// microphone requests (MediaPermissions), what frames of other sites may not
// do (FramePrivileges), full screen (WindowFullScreen, FullScreenKeys), the
// desktop shortcuts when the window has them (ShortcutKeys), a title that
// names its page's origin when the description asks for one (OriginTitle),
// where a popup goes (PopupPlacement), in a window that takes downloads their
// progress over the page (DownloadOverlay) and, for a window of its own, the
// recovery from failed loads and crashed pages (LoadRecovery).
//
// The object is always destroyed on the main thread, whichever thread lets go
// of the last handle (see create()).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/gtk/downloads/download_sink.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/app/main_thread.h"
#include "shell/gtk/window/native_window.h"
#include "shell/window.h"

namespace zelvo::shell::gtk {

class ShellApp;
class InvokeChannel;
class WebViewHooks;
class WindowDrag;
class PagePrinting;
class MediaPermissions;
class LoadRecovery;
class WindowFullScreen;
class FullScreenKeys;
class ShortcutKeys;
class DownloadOverlay;
class FramePrivileges;
class OriginTitle;
class PopupPlacement;

class WebWindow final : public shell::Window,
                        public std::enable_shared_from_this<WebWindow>,
                        private NativeWindow::Events,
                        private DownloadSink {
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
  Status minimize() override;
  Status maximize() override;
  Status unmaximize() override;
  Status set_position(PhysicalPosition position) override;
  Status set_inner_size(PhysicalSize size) override;
  Status set_title(std::string_view title) override;

  Status show_webview() override;
  Status hide_webview() override;
  Status navigate(const url::URL& url) override;

  // Main thread only; null once the window is gone.
  GtkWindow* gtk_window() const { return native_ ? native_->gtk_window() : nullptr; }
  WebKitWebView* web_view() const { return web_view_; }
  const WindowDescription& description() const { return description_; }
  const std::shared_ptr<MainThread>& main_thread() const { return main_thread_; }
  // Where the downloads of the window's page go; null for a window without a
  // download hook, whose downloads are refused. Keeps the window object
  // alive while a download holds it.
  std::shared_ptr<DownloadSink> download_sink();
  // The opener's view, for a window made for a page's new-window request.
  WebKitWebView* opener() const;
  // Whether the window was made for a page's new-window request.
  bool is_popup() const { return popup_; }
  // The content manager whose scripts and handlers the engine gives this
  // window's pages: the window's own, or for a popup its opener's (the
  // engine builds a popup's page from its opener's page configuration).
  WebKitUserContentManager* page_content() const { return page_content_.get(); }
  // Whether the view shows the application's own page (the error page of a
  // failed load), which no command is answered for.
  bool shows_error_page() const;

  // The shell's built-in window commands, run for the page; main thread only.
  void start_dragging();
  void toggle_maximize();
  void print_page();

  // Closes the native window without asking; main thread only.
  void destroy();
  // Asks to close the native window, as its close button does; main thread
  // only.
  void request_close();

 private:
  WebWindow(ShellApp& app, WindowDescription description);
  Status build();
  template <class F>
  auto on_main(F&& task);

  // NativeWindow::Events
  void native_event(const WindowEvent& event) override;
  void native_destroyed() override;

  // DownloadSink
  DownloadStart download_start(WebKitURIRequest* request) const override;
  bool download_event(const DownloadEvent& event) override;
  DownloadOverlay* download_overlay() const override { return gtk_window() ? downloads_.get() : nullptr; }

  ShellApp* app_;
  std::shared_ptr<MainThread> main_thread_;
  Label label_;
  WindowDescription description_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitUserContentManager> page_content_;
  WebKitWebView* web_view_ = nullptr;  // owned by the native window
  bool popup_ = false;

  std::unique_ptr<NativeWindow> native_;
  std::unique_ptr<InvokeChannel> channel_;
  std::unique_ptr<FramePrivileges> frame_privileges_;
  std::unique_ptr<WebViewHooks> hooks_;
  std::unique_ptr<WindowDrag> drag_;
  std::unique_ptr<PagePrinting> printing_;
  std::unique_ptr<MediaPermissions> media_;
  std::unique_ptr<LoadRecovery> recovery_;
  std::unique_ptr<WindowFullScreen> full_screen_;
  std::unique_ptr<FullScreenKeys> full_screen_keys_;
  std::unique_ptr<ShortcutKeys> shortcut_keys_;
  std::unique_ptr<OriginTitle> origin_title_;
  std::unique_ptr<PopupPlacement> placement_;
  std::unique_ptr<DownloadOverlay> downloads_;
};

}  // namespace zelvo::shell::gtk
