#include "shell/gtk/window/native_window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "shell/gtk/glib/gdk_handles.h"
#include "shell/gtk/window/display_session.h"
#include "shell/gtk/window/resize_bands.h"
#include "shell/gtk/window/window_buttons.h"
#include "shell/gtk/window/window_state_store.h"
#include "shell/window/first_window_size.h"

namespace zelvo::shell::gtk {

namespace {

int to_logical(double physical, int scale) { return static_cast<int>(std::lround(physical / std::max(scale, 1))); }

// The answer where the session keeps window positions to itself (Wayland).
Error unknown_position() { return make_error("the desktop session does not let applications place windows"); }

// The work area of the monitor a new window is likely to open on: the
// primary one where the session names one, else the first. Empty when the
// display has no monitor.
LogicalSize new_window_work_area(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {double(area.width), double(area.height)};
}

}  // namespace

NativeWindow::NativeWindow(Events& events, const WindowDescription& description, GtkWidget* view,
                           GtkApplication* application)
    : events_(events) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, description.title.c_str());
  gtk_window_set_role(window_, description.label.c_str());
  // Without a size of its own the window would take the web view's natural
  // size, a few pixels. A remembered size, applied before the first show,
  // takes the place of this one.
  const LogicalSize wanted = description.inner_size.value_or(LogicalSize{kDefaultInnerWidth, kDefaultInnerHeight});
  const LogicalSize first = first_window_size(wanted, description.min_inner_size,
                                              new_window_work_area(gtk_widget_get_display(GTK_WIDGET(window_))));
  gtk_window_set_default_size(window_, static_cast<int>(std::lround(first.width)),
                              static_cast<int>(std::lround(first.height)));
  if (description.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(std::lround(description.min_inner_size->width));
    geometry.min_height = static_cast<int>(std::lround(description.min_inner_size->height));
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (description.position)
    gtk_window_move(window_, static_cast<int>(std::lround(description.position->x)),
                    static_cast<int>(std::lround(description.position->y)));

  // The web view sits in an overlay, so that the shell can draw its own
  // widgets over the page (the window buttons, the downloads).
  GtkWidget* overlay = gtk_overlay_new();
  overlay_ = GTK_OVERLAY(overlay);
  gtk_container_add(GTK_CONTAINER(overlay), view);
  if (description.title_bar_style == TitleBarStyle::Overlay) {
    // No title bar: the page reaches the top edge and the window buttons
    // float over it. Without a frame, the edges and corners are resized
    // through bands of our own.
    gtk_window_set_decorated(window_, FALSE);
    GtkWidget* buttons =
        make_window_buttons(window_, overlay, place_window_buttons(description.window_buttons_position));
    gtk_overlay_add_overlay(overlay_, buttons);
    resize_bands_ = std::make_unique<ResizeBands>(window_, overlay_);
  }
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  // Drops reach the page: WebKitGTK hands them to the page's own
  // drag-and-drop handling unless the shell intercepts them, which it never
  // does.

  if (application) gtk_application_add_window(application, window_);

  auto connect = [this](const char* signal, GCallback callback) {
    connections_.emplace_back(window_, signal, callback, this);
  };
  connect("delete-event", G_CALLBACK(&NativeWindow::on_delete));
  connect("destroy", G_CALLBACK(&NativeWindow::on_destroy));
  connect("configure-event", G_CALLBACK(&NativeWindow::on_configure));
  connect("focus-in-event", G_CALLBACK(&NativeWindow::on_focus_in));
  connect("focus-out-event", G_CALLBACK(&NativeWindow::on_focus_out));
  // After GTK's own handler, which has the compositor's surface made.
  connections_.emplace_back(window_, "map", G_CALLBACK(&NativeWindow::on_map), this, G_CONNECT_AFTER);
}

NativeWindow::~NativeWindow() {
  // No events from a window whose owner is going away.
  close_source_.reset();
  cancel_iconify_when_drawn();
  connections_.clear();
  resize_bands_.reset();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void NativeWindow::present_first() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void NativeWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void NativeWindow::request_close() {
  // Handled from the loop, out of the caller's callback (the engine's, for a
  // page's window.close()), and once for a burst of requests.
  if (!window_ || close_source_) return;
  close_source_.reset(g_idle_add(&NativeWindow::on_close_requested, this));
}

gboolean NativeWindow::on_close_requested(gpointer self) {
  auto* native = static_cast<NativeWindow*>(self);
  native->close_source_.forget();
  GdkWindow* surface = native->window_ ? gtk_widget_get_window(GTK_WIDGET(native->window_)) : nullptr;
  if (!surface) return G_SOURCE_REMOVE;
  // The event that the close button (gtk_window_close) and the window
  // manager deliver: delete-event asks the owner, and GTK's default handler
  // destroys the window unless the close was prevented. This object may be
  // gone once the event has been handled.
  EventPtr event(gdk_event_new(GDK_DELETE));
  // The event owns a reference to its window.
  event->any.window = GDK_WINDOW(g_object_ref(surface));
  event->any.send_event = TRUE;
  gtk_main_do_event(event.get());
  return G_SOURCE_REMOVE;
}

// --- queries ---------------------------------------------------------------

bool NativeWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; }

bool NativeWindow::is_minimized() const {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  return native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool NativeWindow::is_maximized() const { return gtk_window_is_maximized(window_) != FALSE; }

Result<PhysicalPosition> NativeWindow::outer_position() const {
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
}

PhysicalSize NativeWindow::inner_size() const {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  return PhysicalSize{static_cast<uint32_t>(width * scale), static_cast<uint32_t>(height * scale)};
}

// --- commands --------------------------------------------------------------

void NativeWindow::remember_position() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  if (window_positions(GTK_WIDGET(window_)) == WindowPositions::Unknown) return;
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  kept_position_ = std::make_pair(x, y);
}

void NativeWindow::show() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  // Asking for the kept position before mapping makes it a user-set
  // position, which the window manager keeps instead of centring.
  if (kept_position_) gtk_window_move(window_, kept_position_->first, kept_position_->second);
  gtk_widget_show(GTK_WIDGET(window_));
  if (iconify_when_drawn_ && !first_draw_.connected())
    first_draw_ = SignalConnection(window_, "draw", G_CALLBACK(&NativeWindow::on_first_draw), this, G_CONNECT_AFTER);
}

void NativeWindow::hide() {
  remember_position();
  remember_size_for_show();
  gtk_widget_hide(GTK_WIDGET(window_));
}

void NativeWindow::remember_size_for_show() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || !is_wayland(GTK_WIDGET(window_))) return;
  // Shown again, a window on Wayland is a new surface, and GTK gives it the
  // size GDK saved from the compositor's configure before the last one: a
  // resize that came in one configure (from the keyboard, a script, the
  // compositor's own placement) would be undone. The size on screen now is
  // asked for again at the first configure after the show (on_configure).
  // A maximized or full-screen window comes back so by itself.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  constexpr auto kFixedSize = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED;
  if (!surface || (gdk_window_get_state(surface) & kFixedSize)) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  if (width > 0 && height > 0) size_on_show_ = std::make_pair(width, height);
}

void NativeWindow::focus() {
  cancel_iconify_when_drawn();
  gtk_window_present(window_);
}

void NativeWindow::unminimize() {
  cancel_iconify_when_drawn();
  gtk_window_deiconify(window_);
}

void NativeWindow::minimize() {
  gtk_window_iconify(window_);
  // GTK asks a Wayland compositor to minimize a window that is being shown
  // before the surface has its first frame, and the compositor, which has no
  // window for it yet, drops the request: the window would come up on
  // screen and take the focus. It is asked again once the window has drawn.
  if (is_wayland(GTK_WIDGET(window_)) && !gtk_widget_get_mapped(GTK_WIDGET(window_))) iconify_when_drawn_ = true;
}

void NativeWindow::cancel_iconify_when_drawn() {
  iconify_when_drawn_ = false;
  first_draw_.disconnect();
  iconify_source_.reset();
}

gboolean NativeWindow::on_first_draw(GtkWidget*, cairo_t*, gpointer self) {
  auto* native = static_cast<NativeWindow*>(self);
  native->first_draw_.disconnect();
  // The frame is sent to the compositor after the drawing, before idle
  // callbacks run.
  native->iconify_source_.reset(g_idle_add(&NativeWindow::on_drawn, self));
  return FALSE;
}

gboolean NativeWindow::on_drawn(gpointer self) {
  auto* native = static_cast<NativeWindow*>(self);
  native->iconify_source_.forget();
  const bool iconify = std::exchange(native->iconify_when_drawn_, false);
  if (iconify && native->window_ && gtk_widget_get_visible(GTK_WIDGET(native->window_)))
    gtk_window_iconify(native->window_);
  return G_SOURCE_REMOVE;
}

void NativeWindow::maximize() {
  size_on_show_.reset();
  note_maximize_asked(window_);
  gtk_window_maximize(window_);
}

void NativeWindow::unmaximize() { gtk_window_unmaximize(window_); }

Status NativeWindow::set_position(PhysicalPosition position) {
  if (window_positions(GTK_WIDGET(window_)) == WindowPositions::Unknown) return unknown_position();
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  const int x = to_logical(position.x, scale);
  const int y = to_logical(position.y, scale);
  gtk_window_move(window_, x, y);
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) kept_position_ = std::make_pair(x, y);
  return {};
}

Status NativeWindow::set_inner_size(PhysicalSize size) {
  if (size.width == 0 || size.height == 0) return make_error("a window size must not be zero");
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  const int width = std::max(1, to_logical(size.width, scale));
  const int height = std::max(1, to_logical(size.height, scale));
  gtk_window_resize(window_, width, height);
  // GTK on Wayland gives a window that was hidden while maximized or full
  // screen the size it had before that when it is shown again, whatever was
  // asked in between; the size asked for is applied again then (on_configure).
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) && is_wayland(GTK_WIDGET(window_)))
    size_on_show_ = std::make_pair(width, height);
  return {};
}

void NativeWindow::set_title(std::string_view title) {
  const std::string text(title);
  gtk_window_set_title(window_, text.c_str());
}

// --- signal handlers ----------------------------------------------------------

gboolean NativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* native = static_cast<NativeWindow*>(self);
  auto prevented = std::make_shared<bool>(false);
  native->events_.native_event(WindowCloseRequested{[prevented] { *prevented = true; }});
  return *prevented ? TRUE : FALSE;
}

void NativeWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* native = static_cast<NativeWindow*>(self);
  native->window_ = nullptr;
  native->close_source_.reset();
  native->cancel_iconify_when_drawn();
  // The owner may go away in this call, and this object with it.
  native->events_.native_destroyed();
}

gboolean NativeWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* native = static_cast<NativeWindow*>(self);
  if (!native->window_) return FALSE;
  if (native->size_on_show_ && gtk_widget_get_visible(GTK_WIDGET(native->window_))) {
    // The first configure after showing carries the size from before the
    // hide. GtkWindow takes it as the compositor's choice and asks nothing
    // more, since its own request has not changed; the surface is resized
    // directly instead, and GtkWindow follows the configure that results.
    auto [width, height] = *std::exchange(native->size_on_show_, std::nullopt);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(native->window_));
    if (surface && !gtk_window_is_maximized(native->window_)) gdk_window_resize(surface, width, height);
  }
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  gtk_window_get_position(native->window_, &x, &y);
  gtk_window_get_size(native->window_, &width, &height);
  const auto position = std::make_pair(x, y);
  const auto size = std::make_pair(width, height);
  const bool resized = native->last_size_ != size;
  const bool moved = native->last_position_ != position;
  native->last_size_ = size;
  native->last_position_ = position;
  if (resized) native->events_.native_event(WindowResized{});
  if (moved) native->events_.native_event(WindowMoved{});
  return FALSE;
}

void NativeWindow::on_map(GtkWidget* widget, gpointer) {
#ifdef GDK_WINDOWING_WAYLAND
  // A window without the system's frame draws its own title bar. GTK tells
  // the compositor so only for windows with its own header bar, and asks an
  // undecorated one for the compositor's decorations: KWin would then put a
  // title bar of its own above ours. Told again at every map, since each map
  // on Wayland is a new surface for the compositor.
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (surface && GDK_IS_WAYLAND_WINDOW(surface) && !gtk_window_get_decorated(GTK_WINDOW(widget)))
    gdk_wayland_window_announce_csd(surface);
#else
  (void)widget;
#endif
}

gboolean NativeWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<NativeWindow*>(self)->events_.native_event(WindowFocusChanged{true});
  return FALSE;
}

gboolean NativeWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<NativeWindow*>(self)->events_.native_event(WindowFocusChanged{false});
  return FALSE;
}

}  // namespace zelvo::shell::gtk
