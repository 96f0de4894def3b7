#pragma once

// Whether the application can see and choose where its windows are on a
// display. GTK 3 on Wayland cannot: the compositor places every toplevel,
// gtk_window_get_position answers 0,0 and gtk_window_move does nothing.

#include <gtk/gtk.h>

#include "shell/window_state_file.h"

namespace zelvo::shell::gtk {

WindowPositions window_positions(GdkDisplay* display);

// Of the display the widget is on.
WindowPositions window_positions(GtkWidget* widget);

}  // namespace zelvo::shell::gtk
