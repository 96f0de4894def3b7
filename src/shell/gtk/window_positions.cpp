/*
 * Tells from the GDK backend whether window positions can be used: a Wayland display answers
 * Unknown, any other, null included, answers Known.
 */
#include "shell/gtk/window_positions.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace zelvo::shell::gtk {

WindowPositions window_positions(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  if (display && GDK_IS_WAYLAND_DISPLAY(display)) return WindowPositions::Unknown;
#endif
  return WindowPositions::Known;
}

WindowPositions window_positions(GtkWidget* widget) { return window_positions(gtk_widget_get_display(widget)); }

}  // namespace zelvo::shell::gtk
