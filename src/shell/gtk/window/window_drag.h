#pragma once

// The page's title-bar gestures on the native window: a press on the page's
// title strip starts moving the window, and a double click toggles its
// maximization. The page asks through the shell's commands, a round trip
// after the press; the press itself is seen here first. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

class NativeWindow;

class WindowDrag {
 public:
  // Watches the presses on `view`, the web view inside `native`.
  WindowDrag(NativeWindow& native, WebKitWebView* view);
  WindowDrag(const WindowDrag&) = delete;
  WindowDrag& operator=(const WindowDrag&) = delete;

  // Starts moving the window with the pointer, while the primary button is
  // still down.
  void start_dragging();
  void toggle_maximize();

 private:
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  // Whether the primary pointer button is down at this moment.
  bool primary_button_held() const;

  struct Press {
    guint button = 0;
    double x_root = 0;
    double y_root = 0;
    guint32 time = 0;
  };

  NativeWindow& native_;
  std::optional<Press> last_press_;
  SignalConnection press_connection_;
};

}  // namespace zelvo::shell::gtk
