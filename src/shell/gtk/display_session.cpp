/*
 * Tells whether a display or widget runs on Wayland, where a client cannot learn its windows'
 * places on the screen, and reports window positions as unknown there.
 */
#include "shell/gtk/display_session.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace zelvo::shell::gtk {

bool is_wayland(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

bool is_wayland(GtkWidget* widget) { return is_wayland(gtk_widget_get_display(widget)); }

WindowPositions window_positions(GtkWidget* widget) {
  return is_wayland(widget) ? WindowPositions::Unknown : WindowPositions::Known;
}

}  // namespace zelvo::shell::gtk
