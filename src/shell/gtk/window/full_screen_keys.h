#pragma once

// The keys of full screen in a window: F11 toggles the window's full screen
// (or ends a page element's), Escape leaves a full screen that no element
// holds. They are seen before the page; every other key goes on to it.
// Main thread only.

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
