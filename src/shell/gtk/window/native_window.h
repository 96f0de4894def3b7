#pragma once

// The GtkWindow around a web view: built from a window description, shown,
// hidden, moved and sized, asked for its state, and the source of the window
// events (resized, moved, focus, close requested, destroyed). Main thread
// only; the owner marshals calls here.

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/events.h"
#include "shell/geometry.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/glib/source.h"
#include "shell/window.h"

namespace zelvo::shell::gtk {

class ResizeBands;

// The inner size of a window whose description gives none, in logical
// pixels, until something asks for another.
inline constexpr int kDefaultInnerWidth = 800;
inline constexpr int kDefaultInnerHeight = 600;

class NativeWindow {
 public:
  // What the native window tells the window it belongs to.
  class Events {
   public:
    virtual void native_event(const WindowEvent& event) = 0;
    // The native window is gone; gtk_window() answers null from now on. The
    // owner may let go of the native window here, which must be the last
    // thing that happens in the call.
    virtual void native_destroyed() = 0;

   protected:
    ~Events() = default;
  };

  // Builds the window around `view` (an overlay title bar puts the window
  // buttons over it) and adds it to `application` when there is one. Not
  // shown yet.
  NativeWindow(Events& events, const WindowDescription& description, GtkWidget* view, GtkApplication* application);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // Null once the window is gone.
  GtkWindow* gtk_window() const { return window_; }
  // The overlay whose main child is the web view; owned by the window.
  GtkOverlay* overlay() const { return window_ ? overlay_ : nullptr; }

  // The first appearance: shows the window with its contents and raises it.
  void present_first();
  // Closes the window without asking.
  void destroy();
  // Asks to close the window, as its close button does: the request reaches
  // the owner as WindowCloseRequested, and the window closes unless it is
  // prevented. Requests made before the first is handled count as one.
  void request_close();

  // The calls below need the window to exist.
  bool is_visible() const;
  bool is_minimized() const;
  bool is_maximized() const;
  // An error where the session keeps window positions to itself (Wayland).
  Result<PhysicalPosition> outer_position() const;
  PhysicalSize inner_size() const;

  void show();
  void hide();
  void focus();
  void unminimize();
  void minimize();
  void maximize();
  void unmaximize();
  Status set_position(PhysicalPosition position);
  Status set_inner_size(PhysicalSize size);
  void set_title(std::string_view title);

 private:
  void remember_position();
  void remember_size_for_show();
  void cancel_iconify_when_drawn();

  static gboolean on_close_requested(gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_map(GtkWidget* widget, gpointer self);
  static gboolean on_first_draw(GtkWidget*, cairo_t*, gpointer self);
  static gboolean on_drawn(gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);

  Events& events_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  GtkOverlay* overlay_ = nullptr;  // owned by window_
  std::vector<SignalConnection> connections_;
  std::unique_ptr<ResizeBands> resize_bands_;
  SourceId close_source_;

  // The window manager re-centres a window that is shown again, so the
  // position is kept here while the window is hidden.
  std::optional<std::pair<int, int>> kept_position_;
  std::optional<std::pair<int, int>> last_position_;
  std::optional<std::pair<int, int>> last_size_;
  // A size asked for while hidden on Wayland, or the size the window had
  // when it was hidden there, applied again at the first configure after the
  // window is shown (see set_inner_size, remember_size_for_show).
  std::optional<std::pair<int, int>> size_on_show_;
  // Minimized while hidden on Wayland: minimized again once it has drawn its
  // first frame (see minimize).
  bool iconify_when_drawn_ = false;
  SignalConnection first_draw_;
  SourceId iconify_source_;
};

}  // namespace zelvo::shell::gtk
