#include "shell/gtk/window/web_window.h"

#include <type_traits>
#include <utility>

#include "shell/gtk/window/full_screen_keys.h"
#include "shell/gtk/downloads/download_overlay.h"
#include "shell/gtk/page/frame_privileges.h"
#include "shell/gtk/channel/invoke_channel.h"
#include "shell/gtk/page/load_recovery.h"
#include "shell/gtk/page/media_permissions.h"
#include "shell/gtk/page/navigation_reports.h"
#include "shell/gtk/page/page_calls.h"
#include "shell/gtk/page/page_printing.h"
#include "shell/gtk/page/popup_configuration.h"
#include "shell/gtk/page/popup_marker.h"
#include "shell/gtk/app/shell_app.h"
#include "shell/gtk/window/shortcut_keys.h"
#include "shell/gtk/page/web_view_hooks.h"
#include "shell/gtk/window/window_drag.h"
#include "shell/gtk/window/window_full_screen.h"
#include "shell/gtk/page/user_scripts.h"
#include "shell/gtk/window/origin_title.h"
#include "shell/gtk/window/popup_placement.h"

namespace zelvo::shell::gtk {

template <class F>
auto WebWindow::on_main(F&& task) {
  using R = std::invoke_result_t<F&>;
  std::weak_ptr<WebWindow> weak = weak_from_this();
  std::string label = label_;
  return main_thread_->call([weak, label, task = std::forward<F>(task)]() mutable -> R {
    auto self = weak.lock();
    if (!self || !self->gtk_window()) return R(make_error("window \"" + label + "\" no longer exists"));
    return task();
  });
}

Result<std::shared_ptr<WebWindow>> WebWindow::create(ShellApp& app, WindowDescription description) {
  // Handles travel to the task runtime's workers, and one of them may be the
  // last to let go. The window's GTK and WebKit objects may only be touched
  // on the main thread, so that is where the window is destroyed.
  std::shared_ptr<WebWindow> window(new WebWindow(app, std::move(description)),
                                    [main_thread = app.main_thread()](WebWindow* doomed) {
                                      main_thread->finalize([doomed] { delete doomed; });
                                    });
  if (auto built = window->build(); !built) return built.error();
  return window;
}

WebWindow::WebWindow(ShellApp& app, WindowDescription description)
    : app_(&app), main_thread_(app.main_thread()), label_(description.label), description_(std::move(description)) {}

WebWindow::~WebWindow() {
  // The parts stop listening before the native window goes, so that its end
  // reaches nobody.
  placement_.reset();
  origin_title_.reset();
  shortcut_keys_.reset();
  full_screen_keys_.reset();
  full_screen_.reset();
  recovery_.reset();
  downloads_.reset();
  media_.reset();
  printing_.reset();
  drag_.reset();
  hooks_.reset();
  frame_privileges_.reset();
  channel_.reset();
  native_.reset();
}

WebKitWebView* WebWindow::opener() const {
  auto* popup = dynamic_cast<PopupConfiguration*>(description_.configuration.get());
  return popup ? popup->opener() : nullptr;
}

bool WebWindow::shows_error_page() const { return recovery_ && recovery_->shows_error_page(); }

Status WebWindow::build() {
  content_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());

  // The view needs its content manager from the start; the shell's bridge
  // goes in first, so that it exists before any of the window's own scripts.
  WebKitWebView* opener_view = opener();
  popup_ = opener_view != nullptr;
  if (popup_) {
    auto opener_window = app_->window_for_view(opener_view);
    if (!opener_window) return make_error("the opener of window \"" + label_ + "\" is not a window of this application");
    page_content_ = GObjectPtr<WebKitUserContentManager>::ref(opener_window->page_content());
  } else {
    page_content_ = GObjectPtr<WebKitUserContentManager>::ref(content_.get());
  }
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  if (auto marked = mark_view_settings(settings.get(), popup_ ? ViewKind::Popup : ViewKind::OwnWindow); !marked)
    return marked.error();
  if (auto reported = enable_navigation_reports(settings.get()); !reported) return reported.error();
  GtkWidget* view = nullptr;
  if (opener_view) {
    // Related to the opener (shared engine process and window.opener). The
    // engine gives the page its opener's content, not `content_`: see
    // popup_marker.h for how the popup keeps the opener's scripts out and
    // invoke_sender.h for how its calls are told from the opener's.
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener_view, "settings", settings.get(),
                                   "user-content-manager", content_.get(), nullptr));
  } else {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_->web_context(), "settings",
                                   settings.get(), "user-content-manager", content_.get(), nullptr));
  }
  if (!view) return make_error("the web view of window \"" + label_ + "\" could not be created");
  web_view_ = WEBKIT_WEB_VIEW(view);

  channel_ = std::make_unique<InvokeChannel>(*app_, *this, content_.get());
  frame_privileges_ = std::make_unique<FramePrivileges>(web_view_, content_.get());
  add_page_call_scripts(content_.get());
  for (const auto& source : description_.initialization_scripts) {
    // A popup made from this window's page runs this window's scripts too;
    // they stand aside there.
    add_user_script(content_.get(), outside_popups(source), ScriptFrames::TopOnly);
  }

  NativeWindow::Events& events = *this;
  native_ = std::make_unique<NativeWindow>(events, description_, view, app_->application());
  drag_ = std::make_unique<WindowDrag>(*native_, web_view_);
  hooks_ = std::make_unique<WebViewHooks>(*this, web_view_);
  printing_ = std::make_unique<PagePrinting>(*this, web_view_, content_.get(), app_->config().access_policy);
  media_ = std::make_unique<MediaPermissions>(web_view_, content_.get(), description_.on_media_permission,
                                              app_->media_answers());
  // A popup belongs to its opener's page; a window of its own keeps its page
  // coming back.
  if (!popup_) recovery_ = std::make_unique<LoadRecovery>(*this, web_view_, *hooks_);
  full_screen_ = std::make_unique<WindowFullScreen>(native_->gtk_window(), web_view_, [this](bool full_screen) {
    app_->full_screen_chosen(*this, full_screen);
  });
  full_screen_keys_ = std::make_unique<FullScreenKeys>(native_->gtk_window(), *full_screen_);
  if (description_.keyboard_shortcuts) shortcut_keys_ = std::make_unique<ShortcutKeys>(*app_, *native_, web_view_);
  if (description_.title_names_origin)
    origin_title_ = std::make_unique<OriginTitle>(native_->gtk_window(), web_view_, description_.title);
  if (opener_view) placement_ = std::make_unique<PopupPlacement>(native_->gtk_window(), web_view_, opener_view);
  if (description_.on_download) downloads_ = std::make_unique<DownloadOverlay>(native_->overlay());
  return {};
}

void WebWindow::open() {
  if (!gtk_window()) return;
  app_->before_first_show(*this);
  if (popup_) {
    // The engine loads the page into a popup itself and says when the
    // window may appear (ready-to-show).
    return;
  }
  native_->present_first();
  if (!description_.url.empty()) {
    if (hooks_) hooks_->shell_loads(description_.url);
    webkit_web_view_load_uri(web_view_, description_.url.c_str());
  }
}

void WebWindow::destroy() {
  if (native_) native_->destroy();
}

void WebWindow::request_close() {
  if (native_) native_->request_close();
}

// --- the native window's events ----------------------------------------------

void WebWindow::native_event(const WindowEvent& event) { app_->emit_window_event(*this, event); }

// --- downloads -------------------------------------------------------------------

std::shared_ptr<DownloadSink> WebWindow::download_sink() {
  if (!description_.on_download) return nullptr;
  return std::shared_ptr<DownloadSink>(shared_from_this(), static_cast<DownloadSink*>(this));
}

DownloadStart WebWindow::download_start(WebKitURIRequest* request) const {
  if (!hooks_) return {};
  const WebViewHooks::Start start = hooks_->start_of_download(request);
  return DownloadStart{.activation = start.activation, .initiator = start.initiator};
}

bool WebWindow::download_event(const DownloadEvent& event) { return description_.on_download(*this, event); }

void WebWindow::native_destroyed() {
  // The registry may hold the last reference: keep this object alive until
  // the handler is done with it.
  auto keep = shared_from_this();
  web_view_ = nullptr;
  recovery_.reset();
  channel_.reset();
  origin_title_.reset();
  placement_.reset();
  // Answers the page still owes them (whose element is full screen, which
  // origin a document has) find nobody.
  full_screen_keys_.reset();
  full_screen_.reset();
  app_->emit_window_event(*this, WindowDestroyed{});
  app_->forget_window(*this);
}

// --- shell::Window: the native window ----------------------------------------

Result<bool> WebWindow::is_visible() {
  return on_main([this]() -> Result<bool> { return native_->is_visible(); });
}

Result<bool> WebWindow::is_minimized() {
  return on_main([this]() -> Result<bool> { return native_->is_minimized(); });
}

Result<bool> WebWindow::is_maximized() {
  return on_main([this]() -> Result<bool> { return native_->is_maximized(); });
}

Result<PhysicalPosition> WebWindow::outer_position() {
  return on_main([this]() -> Result<PhysicalPosition> { return native_->outer_position(); });
}

Result<PhysicalSize> WebWindow::inner_size() {
  return on_main([this]() -> Result<PhysicalSize> { return native_->inner_size(); });
}

Status WebWindow::show() {
  return on_main([this]() -> Status {
    native_->show();
    return {};
  });
}

Status WebWindow::hide() {
  return on_main([this]() -> Status {
    native_->hide();
    return {};
  });
}

Status WebWindow::set_focus() {
  return on_main([this]() -> Status {
    native_->focus();
    return {};
  });
}

Status WebWindow::unminimize() {
  return on_main([this]() -> Status {
    native_->unminimize();
    return {};
  });
}

Status WebWindow::minimize() {
  return on_main([this]() -> Status {
    native_->minimize();
    return {};
  });
}

Status WebWindow::maximize() {
  return on_main([this]() -> Status {
    native_->maximize();
    return {};
  });
}

Status WebWindow::unmaximize() {
  return on_main([this]() -> Status {
    native_->unmaximize();
    return {};
  });
}

Status WebWindow::set_position(PhysicalPosition position) {
  return on_main([this, position]() -> Status {
    return native_->set_position(position);
  });
}

Status WebWindow::set_inner_size(PhysicalSize size) {
  return on_main([this, size]() -> Status { return native_->set_inner_size(size); });
}

Status WebWindow::set_title(std::string_view title) {
  return on_main([this, text = std::string(title)]() -> Status {
    if (origin_title_)
      origin_title_->set_page_title(text);
    else
      native_->set_title(text);
    return {};
  });
}

// --- shell::Window: the web view --------------------------------------------

Status WebWindow::show_webview() {
  return on_main([this]() -> Status {
    gtk_widget_show(GTK_WIDGET(web_view_));
    return {};
  });
}

Status WebWindow::hide_webview() {
  return on_main([this]() -> Status {
    gtk_widget_hide(GTK_WIDGET(web_view_));
    return {};
  });
}

Status WebWindow::navigate(const url::URL& url) {
  return on_main([this, href = url.href()]() -> Status {
    if (hooks_) hooks_->shell_loads(href);
    webkit_web_view_load_uri(web_view_, href.c_str());
    return {};
  });
}


// --- built-in page commands -------------------------------------------------

void WebWindow::start_dragging() {
  if (drag_) drag_->start_dragging();
}

void WebWindow::toggle_maximize() {
  if (drag_) drag_->toggle_maximize();
}

void WebWindow::print_page() {
  if (printing_) printing_->print_page();
}

}  // namespace zelvo::shell::gtk
