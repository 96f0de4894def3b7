#include "shell/gtk/window/window_state_store.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

#include "shell/gtk/window/display_session.h"
#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

struct WindowStateStore::Tracked {
  Tracked(WindowStateStore& store, GtkWindow* window, std::string label)
      : store(store), window(window), label(std::move(label)) {
    // The weak pointer turns null when the window is finalized, so the store
    // never reads a window that is gone.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&this->window));
  }
  ~Tracked() {
    cancel_capture();
    if (window) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  }
  void cancel_capture() { capture.cancel(); }
  void drop_pending() {
    cancel_capture();
    pending.reset();
  }
  WindowStates& states() { return store.states_; }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  WindowStateStore& store;
  GtkWindow* window;
  std::string label;
  bool full_screen = false;
  bool chosen_full_screen = false;  // the user's choice, not a page element's
  // Maximized by the desktop as it put the window on screen (GNOME maximizes
  // a window that maps larger than most of the work area), not by the user:
  // not remembered, until the window leaves that state.
  bool maximized_by_desktop = false;
  // While the desktop puts the window on screen, a maximize that nobody
  // asked for is its placement (see on_map).
  bool placing = false;
  bool first_frame_drawn = false;
  OneShotTimer placing_end;
  // The normal geometry seen in the last configure event, waiting to settle.
  std::optional<WindowState> pending;
  OneShotTimer capture;
  SignalConnection configure;
  SignalConnection state_change;
  SignalConnection map;
  SignalConnection draw;
  SignalConnection destroy;
};

namespace {

using Tracked = WindowStateStore::Tracked;

std::vector<DisplayArea> present_displays(GtkWindow* window) {
  std::vector<DisplayArea> displays;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    displays.push_back({{double(area.x), double(area.y)}, {double(area.width), double(area.height)}});
  }
  return displays;
}

int whole(double value) { return static_cast<int>(std::lround(value)); }

GQuark maximize_asked_quark() { return g_quark_from_static_string("zelvo-maximize-asked"); }

// Whether the application asked for the window's latest maximize; forgets
// the request.
bool take_maximize_asked(GtkWindow* window) {
  return g_object_steal_qdata(G_OBJECT(window), maximize_asked_quark()) != nullptr;
}

// How long the geometry must stay put before it is taken. Window managers
// send the configure event of a maximize before or after the state change,
// as they like; waiting a little lets the state change arrive first, so the
// maximized geometry is never taken for the normal one.
constexpr std::chrono::milliseconds kSettle{250};

// On Wayland, how long after the window's first frame a maximize that nobody
// asked for counts as the compositor's placement: the compositor shows the
// window when that frame comes, and decides at once.
constexpr std::chrono::milliseconds kPlacementTime{1000};

// Takes the flags: maximized, full-screen, decorations.
void capture_flags(const Tracked& tracked, WindowState& state) {
  state.maximized = gtk_window_is_maximized(tracked.window) && !tracked.maximized_by_desktop;
  state.full_screen = tracked.chosen_full_screen;
  state.decorated = gtk_window_get_decorated(tracked.window);
}

// Takes the size and position, but only while the window is in its normal
// state, so the remembered geometry is the one to return to when the user
// un-maximizes a restored window. Where the session hides positions
// (Wayland, where GTK reads every position as 0,0), none is taken and the
// last known one stays.
void capture_geometry(const Tracked& tracked, WindowState& state) {
  GtkWindow* window = tracked.window;
  if (gtk_window_is_maximized(window) || tracked.full_screen) return;
  NormalGeometry seen{state.size, std::nullopt};
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  if (width > 0 && height > 0) seen.size = {double(width), double(height)};
  if (window_positions(GTK_WIDGET(window)) == WindowPositions::Known) {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    seen.position = LogicalPosition{double(x), double(y)};
  }
  state = with_normal_geometry(std::move(state), seen);
}

// Whether the window can be read; for a window that is hidden, what was
// recorded while it was shown stays.
bool readable(const Tracked& tracked) {
  return tracked.window && gtk_widget_get_visible(GTK_WIDGET(tracked.window));
}

// Updates the flags of a window that has an entry already; a window gets its
// entry with its first normal geometry, since an entry needs a size.
void remember_flags(Tracked& tracked, WindowStates& states) {
  if (!readable(tracked)) return;
  auto found = states.find(tracked.label);
  if (found != states.end()) capture_flags(tracked, found->second);
}

// Stores the geometry that waited to settle, with the flags it was seen with.
void commit_pending(Tracked& tracked, WindowStates& states) {
  tracked.cancel_capture();
  if (!tracked.pending) return;
  states[tracked.label] = *std::exchange(tracked.pending, std::nullopt);
}

// Takes the window's normal geometry once it has held for kSettle; a
// window that is maximized or full screen has none to take.
void capture_when_settled(Tracked& tracked) {
  tracked.drop_pending();
  if (!readable(tracked)) return;
  WindowState seen = tracked.store.remembered(tracked.label).value_or(WindowState{});
  capture_flags(tracked, seen);
  if (gtk_window_is_maximized(tracked.window) || seen.full_screen) return;
  capture_geometry(tracked, seen);
  tracked.pending = seen;
  tracked.capture.start(kSettle, [&tracked] {
    commit_pending(tracked, tracked.states());
    tracked.store.state_changed();
  });
}

void remember_all(Tracked& tracked, WindowStates& states) {
  commit_pending(tracked, states);
  if (!readable(tracked)) return;
  WindowState state = states.count(tracked.label) ? states[tracked.label] : WindowState{};
  capture_flags(tracked, state);
  capture_geometry(tracked, state);
  if (state.size.width > 0 && state.size.height > 0) states[tracked.label] = state;
}

}  // namespace

void note_maximize_asked(GtkWindow* window) {
  g_object_set_qdata(G_OBJECT(window), maximize_asked_quark(), GINT_TO_POINTER(1));
}

WindowStateStore::WindowStateStore(std::filesystem::path file, std::function<bool(std::string_view)> filter)
    : file_(std::move(file)), filter_(std::move(filter)) {}

WindowStateStore::~WindowStateStore() = default;

void WindowStateStore::load() {
  states_ = read_window_state_file(file_, filter_);
  // What the file holds already is not written again.
  write_pace_.written(WriteThrottle::Clock::now(), serialize_window_states(states_));
}

std::optional<WindowState> WindowStateStore::remembered(std::string_view label) const {
  auto found = states_.find(label);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

void WindowStateStore::apply(GtkWindow* window, const std::string& label) {
  if (!window || !accepts(label)) return;
  auto found = states_.find(label);
  if (found == states_.end()) return;
  const WindowState& state = found->second;
  const Placement placement =
      place_remembered_window(state, window_positions(GTK_WIDGET(window)), present_displays(window));

  gtk_window_set_decorated(window, state.decorated ? TRUE : FALSE);
  // Before the first show, resize overrides the default size the window was
  // created with.
  gtk_window_resize(window, std::max(1, whole(placement.size.width)), std::max(1, whole(placement.size.height)));
  if (placement.position) gtk_window_move(window, whole(placement.position->x), whole(placement.position->y));
  if (state.maximized) {
    note_maximize_asked(window);
    gtk_window_maximize(window);
  }
  if (state.full_screen) gtk_window_fullscreen(window);
}

void WindowStateStore::track(GtkWindow* window, const std::string& label) {
  if (!window || !accepts(label)) return;
  auto tracked = std::make_unique<Tracked>(*this, window, label);
  if (auto known = states_.find(label); known != states_.end()) tracked->full_screen = known->second.full_screen;
  tracked->chosen_full_screen = tracked->full_screen;

  auto on_configure = +[](GtkWidget*, GdkEventConfigure*, gpointer data) -> gboolean {
    capture_when_settled(*static_cast<Tracked*>(data));
    return FALSE;  // others still see the event
  };
  auto on_state_change = +[](GtkWidget* widget, GdkEventWindowState* event, gpointer data) -> gboolean {
    auto* self = static_cast<Tracked*>(data);
    constexpr auto kFixedSize = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
    // GTK 3 has no getter for full-screen, so the last state event tells.
    self->full_screen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (!maximized) {
      self->maximized_by_desktop = false;
    } else if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
      // Maximized as it came on screen, and not because the application
      // asked for it: the desktop's placement.
      const bool asked = take_maximize_asked(GTK_WINDOW(widget));
      self->maximized_by_desktop = !asked && self->placing;
    }
    if (event->new_window_state & kFixedSize) {
      // A geometry still waiting to settle belongs to the change just made.
      self->drop_pending();
    } else if (event->changed_mask & kFixedSize) {
      // Back to normal. On Wayland the configure with the normal size comes
      // before this event, while the window still counted as maximized, so
      // the geometry is taken from here too.
      capture_when_settled(*self);
    }
    remember_flags(*self, self->store.states_);
    self->store.state_changed();
    return FALSE;
  };
  // The desktop's placement, on Wayland: the compositor shows the window
  // with its first frame and sends what it chose for it right after, before
  // a user could act on the window. (On X11 a window manager's maximize
  // cannot be told from the user's by its time, and GNOME's placement there
  // happens only at a window's first start; it is remembered as it comes.)
  auto on_map = +[](GtkWidget* widget, gpointer data) {
    auto* self = static_cast<Tracked*>(data);
    self->placing = is_wayland(widget);
    self->first_frame_drawn = false;
  };
  auto on_draw = +[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
    auto* self = static_cast<Tracked*>(data);
    if (self->placing && !self->first_frame_drawn) {
      self->first_frame_drawn = true;
      self->placing_end.start(kPlacementTime, [self] { self->placing = false; });
    }
    return FALSE;
  };
  auto on_destroy = +[](GtkWidget*, gpointer data) {
    auto* self = static_cast<Tracked*>(data);
    remember_all(*self, self->store.states_);
  };
  tracked->configure = SignalConnection(window, "configure-event", G_CALLBACK(on_configure), tracked.get());
  // After GTK's own handler, which is what updates gtk_window_is_maximized().
  tracked->state_change =
      SignalConnection(window, "window-state-event", G_CALLBACK(on_state_change), tracked.get(), G_CONNECT_AFTER);
  tracked->map = SignalConnection(window, "map", G_CALLBACK(on_map), tracked.get());
  tracked->draw = SignalConnection(window, "draw", G_CALLBACK(on_draw), tracked.get(), G_CONNECT_AFTER);
  tracked->destroy = SignalConnection(window, "destroy", G_CALLBACK(on_destroy), tracked.get());
  tracked_.push_back(std::move(tracked));
}

void WindowStateStore::remember_full_screen(std::string_view label, bool full_screen) {
  for (auto& tracked : tracked_)
    if (tracked->label == label) tracked->chosen_full_screen = full_screen;
  if (auto found = states_.find(label); found != states_.end()) found->second.full_screen = full_screen;
}

void WindowStateStore::save() {
  write_timer_.cancel();
  for (auto& tracked : tracked_) remember_all(*tracked, states_);
  ignore_failure(write_window_state_file(file_, states_));
  write_pace_.written(WriteThrottle::Clock::now(), serialize_window_states(states_));
}

void WindowStateStore::state_changed() {
  auto wait = write_pace_.changed(WriteThrottle::Clock::now());
  if (!wait) return;
  write_timer_.start(std::chrono::ceil<std::chrono::milliseconds>(*wait), [this] { write_if_changed(); });
}

void WindowStateStore::write_if_changed() {
  // What the file would hold now; the same text as last time is not written.
  if (!write_pace_.due(WriteThrottle::Clock::now(), serialize_window_states(states_))) return;
  // A failed write is dropped: the next change or the exit tries again.
  ignore_failure(write_window_state_file(file_, states_));
}

}  // namespace zelvo::shell::gtk
