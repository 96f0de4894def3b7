#include "shell/gtk/web_window.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "shell/app.h"
#include "shell/gtk/display_session.h"
#include "shell/gtk/invoke_channel.h"
#include "shell/gtk/popup_configuration.h"
#include "shell/gtk/shell_app.h"
#include "shell/gtk/window_buttons.h"

namespace zelvo::shell::gtk {

namespace {

int to_logical(double physical, int scale) { return static_cast<int>(std::lround(physical / std::max(scale, 1))); }

// The answer where the session keeps window positions to itself (Wayland).
Error unknown_position() { return make_error("the desktop session does not let applications place windows"); }

}  // namespace

template <class F>
auto WebWindow::on_main(F&& task) {
  using R = std::invoke_result_t<F&>;
  std::weak_ptr<WebWindow> weak = weak_from_this();
  std::string label = label_;
  return main_thread_->call([weak, label, task = std::forward<F>(task)]() mutable -> R {
    auto self = weak.lock();
    if (!self || !self->window_) return R(make_error("window \"" + label + "\" no longer exists"));
    return task();
  });
}

Result<std::shared_ptr<WebWindow>> WebWindow::create(ShellApp& app, WindowDescription description) {
  std::shared_ptr<WebWindow> window(new WebWindow(app, std::move(description)));
  if (auto built = window->build(); !built) return built.error();
  return window;
}

WebWindow::WebWindow(ShellApp& app, WindowDescription description)
    : app_(&app), main_thread_(app.main_thread()), label_(description.label), description_(std::move(description)) {}

WebWindow::~WebWindow() {
  connections_.clear();
  channel_.reset();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

WebKitWebView* WebWindow::opener() const {
  auto* popup = dynamic_cast<PopupConfiguration*>(description_.configuration.get());
  return popup ? popup->opener() : nullptr;
}

Status WebWindow::build() {
  content_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());

  // The view needs its content manager from the start; the shell's bridge
  // goes in first, so that it exists before any of the window's own scripts.
  WebKitWebView* opener_view = opener();
  popup_ = opener_view != nullptr;
  GtkWidget* view = nullptr;
  if (opener_view) {
    // Related to the opener (shared engine process and window.opener), but
    // with a content manager of its own so that its calls name this window.
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener_view, "user-content-manager",
                                   content_.get(), nullptr));
  } else {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_->web_context(), "user-content-manager",
                                   content_.get(), nullptr));
  }
  if (!view) return make_error("the web view of window \"" + label_ + "\" could not be created");
  web_view_ = WEBKIT_WEB_VIEW(view);

  channel_ = std::make_unique<InvokeChannel>(*app_, *this, content_.get());
  for (const auto& source : description_.initialization_scripts) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
  }

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, description_.title.c_str());
  gtk_window_set_role(window_, label_.c_str());
  if (description_.inner_size)
    gtk_window_set_default_size(window_, static_cast<int>(std::lround(description_.inner_size->width)),
                                static_cast<int>(std::lround(description_.inner_size->height)));
  if (description_.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(std::lround(description_.min_inner_size->width));
    geometry.min_height = static_cast<int>(std::lround(description_.min_inner_size->height));
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (description_.position)
    gtk_window_move(window_, static_cast<int>(std::lround(description_.position->x)),
                    static_cast<int>(std::lround(description_.position->y)));

  if (description_.title_bar_style == TitleBarStyle::Overlay) {
    // No title bar: the page reaches the top edge and the window buttons
    // float over it.
    gtk_window_set_decorated(window_, FALSE);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), view);
    GtkWidget* buttons =
        make_window_buttons(window_, overlay, place_window_buttons(description_.traffic_light_position));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons);
    gtk_container_add(GTK_CONTAINER(window_), overlay);
  } else {
    gtk_container_add(GTK_CONTAINER(window_), view);
  }
  // Drops reach the page: WebKitGTK hands them to the page's own
  // drag-and-drop handling unless the shell intercepts them, which it never
  // does, so DragDrop::Page needs nothing here.

  if (GtkApplication* application = app_->application()) gtk_application_add_window(application, window_);

  auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
    connections_.emplace_back(instance, signal, callback, this);
  };
  connect(window_, "delete-event", G_CALLBACK(&WebWindow::on_delete));
  connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy));
  connect(window_, "configure-event", G_CALLBACK(&WebWindow::on_configure));
  connect(window_, "focus-in-event", G_CALLBACK(&WebWindow::on_focus_in));
  connect(window_, "focus-out-event", G_CALLBACK(&WebWindow::on_focus_out));
  connect(view, "button-press-event", G_CALLBACK(&WebWindow::on_button_press));
  connect(view, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy));
  connect(view, "create", G_CALLBACK(&WebWindow::on_create));
  connect(view, "ready-to-show", G_CALLBACK(&WebWindow::on_ready_to_show));
  connect(view, "close", G_CALLBACK(&WebWindow::on_close));
  connect(view, "notify::title", G_CALLBACK(&WebWindow::on_title));
  connect(view, "print", G_CALLBACK(&WebWindow::on_print));
  connect(view, "permission-request", G_CALLBACK(&WebWindow::on_permission_request));
  return {};
}

void WebWindow::open() {
  if (!window_) return;
  app_->before_first_show(*this);
  if (popup_) {
    // The engine loads the page into a popup itself and says when the
    // window may appear (ready-to-show).
    return;
  }
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  if (!description_.url.empty()) webkit_web_view_load_uri(web_view_, description_.url.c_str());
}

void WebWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// --- queries ---------------------------------------------------------------

Result<bool> WebWindow::is_visible() {
  return on_main([this]() -> Result<bool> { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; });
}

Result<bool> WebWindow::is_minimized() {
  return on_main([this]() -> Result<bool> {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
    return native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

Result<bool> WebWindow::is_maximized() {
  return on_main([this]() -> Result<bool> { return gtk_window_is_maximized(window_) != FALSE; });
}

Result<PhysicalPosition> WebWindow::outer_position() {
  return on_main([this]() -> Result<PhysicalPosition> {
    if (window_positions(GTK_WIDGET(window_)) == WindowPositions::Unknown) return unknown_position();
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    int x = 0;
    int y = 0;
    if (!gtk_widget_get_visible(GTK_WIDGET(window_)) && kept_position_) {
      std::tie(x, y) = *kept_position_;
    } else {
      gtk_window_get_position(window_, &x, &y);
    }
    return PhysicalPosition{x * scale, y * scale};
  });
}

Result<PhysicalSize> WebWindow::inner_size() {
  return on_main([this]() -> Result<PhysicalSize> {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    return PhysicalSize{static_cast<uint32_t>(width * scale), static_cast<uint32_t>(height * scale)};
  });
}

// --- commands --------------------------------------------------------------

void WebWindow::remember_position() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  if (window_positions(GTK_WIDGET(window_)) == WindowPositions::Unknown) return;
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  kept_position_ = std::make_pair(x, y);
}

Status WebWindow::show() {
  return on_main([this]() -> Status {
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) return {};
    // Asking for the kept position before mapping makes it a user-set
    // position, which the window manager keeps instead of centring.
    if (kept_position_) gtk_window_move(window_, kept_position_->first, kept_position_->second);
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
  });
}

Status WebWindow::hide() {
  return on_main([this]() -> Status {
    remember_position();
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
  });
}

Status WebWindow::set_focus() {
  return on_main([this]() -> Status {
    gtk_window_present(window_);
    return {};
  });
}

Status WebWindow::unminimize() {
  return on_main([this]() -> Status {
    gtk_window_deiconify(window_);
    return {};
  });
}

Status WebWindow::maximize() {
  return on_main([this]() -> Status {
    size_on_show_.reset();
    gtk_window_maximize(window_);
    return {};
  });
}

Status WebWindow::unmaximize() {
  return on_main([this]() -> Status {
    gtk_window_unmaximize(window_);
    return {};
  });
}

Status WebWindow::set_position(PhysicalPosition position) {
  return on_main([this, position]() -> Status {
    if (window_positions(GTK_WIDGET(window_)) == WindowPositions::Unknown) return unknown_position();
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    const int x = to_logical(position.x, scale);
    const int y = to_logical(position.y, scale);
    gtk_window_move(window_, x, y);
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) kept_position_ = std::make_pair(x, y);
    return {};
  });
}

Status WebWindow::set_inner_size(PhysicalSize size) {
  return on_main([this, size]() -> Status {
    if (size.width == 0 || size.height == 0) return make_error("a window size must not be zero");
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    const int width = std::max(1, to_logical(size.width, scale));
    const int height = std::max(1, to_logical(size.height, scale));
    gtk_window_resize(window_, width, height);
    // GTK on Wayland gives a window that was hidden while maximized or full
    // screen the size it had before that when it is shown again, whatever
    // was asked in between; the size asked for is applied again then
    // (on_configure).
    if (!gtk_widget_get_visible(GTK_WIDGET(window_)) && is_wayland(GTK_WIDGET(window_)))
      size_on_show_ = std::make_pair(width, height);
    return {};
  });
}

Status WebWindow::set_title(std::string_view title) {
  return on_main([this, text = std::string(title)]() -> Status {
    gtk_window_set_title(window_, text.c_str());
    return {};
  });
}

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
    webkit_web_view_load_uri(web_view_, href.c_str());
    return {};
  });
}

Status WebWindow::set_badge_count(std::optional<int64_t> count) {
  return on_main([this, count]() -> Status { return app_->set_badge_count(count); });
}

Status WebWindow::set_badge_label(std::optional<std::string> label) {
  return on_main([this, label = std::move(label)]() mutable -> Status { return app_->set_badge_label(label); });
}

// --- built-in page commands -------------------------------------------------

void WebWindow::start_dragging() {
  if (!window_) return;
  // The page's command arrives a round trip after the press. A quick click
  // has been released by then, and a move started now would have the window
  // manager follow the pointer until the next click, which it would swallow
  // (the second click of a double click among them). So the move starts only
  // while the button is still down.
  if (!primary_button_held()) return;
  double x = 0;
  double y = 0;
  guint button = 1;
  if (last_press_) {
    x = last_press_->x_root;
    y = last_press_->y_root;
    button = last_press_->button;
  } else if (GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_))) {
    // No press seen on this view: start from wherever the pointer is.
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      int px = 0;
      int py = 0;
      gdk_device_get_position(pointer, nullptr, &px, &py);
      x = px;
      y = py;
    }
  }
  gtk_window_begin_move_drag(window_, static_cast<int>(button), static_cast<int>(std::lround(x)),
                             static_cast<int>(std::lround(y)), GDK_CURRENT_TIME);
}

bool WebWindow::primary_button_held() const {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // Without a way to ask, keep the old behaviour and let the move start.
  if (!surface || !pointer) return true;
  GdkModifierType mask{};
  // Asks the X server for the pointer's state now, not for the last event's.
  gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &mask);
  return (mask & GDK_BUTTON1_MASK) != 0;
}

void WebWindow::toggle_maximize() {
  if (!window_) return;
  if (gtk_window_is_maximized(window_))
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

void WebWindow::print_page() {
  if (!web_view_) return;
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(web_view_));
  webkit_print_operation_run_dialog(operation.get(), window_);
}

// --- signal handlers ----------------------------------------------------------

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  auto prevented = std::make_shared<bool>(false);
  window->app_->emit_window_event(*window, WindowCloseRequested{[prevented] { *prevented = true; }});
  return *prevented ? TRUE : FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // The registry may hold the last reference: keep this object alive until
  // the handler is done with it.
  auto keep = window->shared_from_this();
  window->window_ = nullptr;
  window->web_view_ = nullptr;
  window->channel_.reset();
  window->app_->emit_window_event(*window, WindowDestroyed{});
  window->app_->forget_window(*window);
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (!window->window_) return FALSE;
  if (window->size_on_show_ && gtk_widget_get_visible(GTK_WIDGET(window->window_))) {
    // The first configure after showing carries the size from before the
    // hide. GtkWindow takes it as the compositor's choice and asks nothing
    // more, since its own request has not changed; the surface is resized
    // directly instead, and GtkWindow follows the configure that results.
    auto [width, height] = *std::exchange(window->size_on_show_, std::nullopt);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window->window_));
    if (surface && !gtk_window_is_maximized(window->window_)) gdk_window_resize(surface, width, height);
  }
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  gtk_window_get_position(window->window_, &x, &y);
  gtk_window_get_size(window->window_, &width, &height);
  const auto position = std::make_pair(x, y);
  const auto size = std::make_pair(width, height);
  const bool resized = window->last_size_ != size;
  const bool moved = window->last_position_ != position;
  window->last_size_ = size;
  window->last_position_ = position;
  if (resized) window->app_->emit_window_event(*window, WindowResized{});
  if (moved) window->app_->emit_window_event(*window, WindowMoved{});
  return FALSE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->app_->emit_window_event(*window, WindowFocusChanged{true});
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->app_->emit_window_event(*window, WindowFocusChanged{false});
  return FALSE;
}

gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Remembered for the page's start-dragging command, which arrives after the
  // press has gone to the page.
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY)
    window->last_press_ = Press{event->button, event->x_root, event->y_root, event->time};
  return FALSE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      const auto& hook = window->description_.on_navigation;
      if (!hook) return FALSE;
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      auto target = url::URL::parse(uri ? uri : "");
      if (target && hook(*target))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Decided once, in `create`, which every new-window request reaches
      // (window.open goes there directly).
      webkit_policy_decision_use(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // A page the engine cannot show would otherwise be dropped silently.
      if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
          !webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

GtkWidget* WebWindow::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const auto& hook = window->description_.on_new_window;
  if (!hook) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto target = url::URL::parse(uri ? uri : "");
  if (!target) return nullptr;

  // The requested geometry is known only at ready-to-show; the popup applies
  // it there when its description sets none.
  NewWindowRequest request{*target, std::nullopt, std::nullopt, std::make_shared<PopupConfiguration>(view)};
  auto created = hook(std::move(request));
  auto* popup = dynamic_cast<WebWindow*>(created.get());
  // The engine accepts only a view made from this request; anything else is
  // a refusal.
  if (!popup || !popup->web_view_ || popup->opener() != view) return nullptr;
  return GTK_WIDGET(popup->web_view_);
}

void WebWindow::on_ready_to_show(WebKitWebView* view, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (!window->window_) return;
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  if (!window->description_.inner_size && geometry.width > 0 && geometry.height > 0)
    gtk_window_resize(window->window_, geometry.width, geometry.height);
  if (!window->description_.position && (geometry.x != 0 || geometry.y != 0))
    gtk_window_move(window->window_, geometry.x, geometry.y);
  gtk_widget_show_all(GTK_WIDGET(window->window_));
  gtk_window_present(window->window_);
}

void WebWindow::on_close(WebKitWebView*, gpointer self) { static_cast<WebWindow*>(self)->destroy(); }

void WebWindow::on_title(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const auto& hook = window->description_.on_title_change;
  if (!hook || !window->web_view_) return;
  const char* title = webkit_web_view_get_title(window->web_view_);
  hook(*window, title ? std::string(title) : std::string());
}

gboolean WebWindow::on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  // TRUE stops the engine's own print dialog: the page may not print.
  if (!window->channel_ || !window->channel_->allowed(kPrintCommand, uri ? uri : "")) return TRUE;
  return FALSE;
}

gboolean WebWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Only camera and microphone requests are decided here; the engine denies
  // every other kind that nobody handles.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  // The signal names no frame: the page that asks is judged by the URL of the
  // top-level document. A cross-origin frame cannot ask at all unless that
  // document delegates the capability to it (permissions policy).
  const auto& hook = window->description_.on_media_permission;
  const char* uri = webkit_web_view_get_uri(view);
  auto page = url::URL::parse(uri ? uri : "");
  if (hook && page && hook(*page))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace zelvo::shell::gtk
