#pragma once

// The full-screen key of a window: F11, seen before the page, ends a page
// element's full screen when one holds the window, and otherwise makes the
// window full screen or takes it out, as browsers do. Escape is never the
// shell's: the web view itself ends an element's full screen with it, and in
// the full screen the user chose it is the page's (a dialog of the page
// closes, the window stays full screen). Main thread only.

#include <gtk/gtk.h>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

class WindowFullScreen;

class FullScreenKeys {
 public:
  FullScreenKeys(GtkWindow* window, WindowFullScreen& full_screen);
  FullScreenKeys(const FullScreenKeys&) = delete;
  FullScreenKeys& operator=(const FullScreenKeys&) = delete;

 private:
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);

  WindowFullScreen& full_screen_;
  SignalConnection connection_;
};

}  // namespace zelvo::shell::gtk
