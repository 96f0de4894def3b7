#pragma once

// What kind of desktop session a display belongs to, and what that lets the
// application do with its windows. GTK 3 on Wayland can neither read nor set
// where a toplevel is: the compositor places it, gtk_window_get_position
// answers 0,0 and gtk_window_move does nothing.

#include <gtk/gtk.h>

#include "shell/window/window_state_file.h"

namespace zelvo::shell::gtk {

// Whether the display is a Wayland compositor's.
bool is_wayland(GdkDisplay* display);
bool is_wayland(GtkWidget* widget);
// Whether an X11 system tray (XEmbed) runs on the display; false elsewhere.
bool has_xembed_tray(GdkDisplay* display);

// Unknown on Wayland.
WindowPositions window_positions(GtkWidget* widget);

}  // namespace zelvo::shell::gtk
