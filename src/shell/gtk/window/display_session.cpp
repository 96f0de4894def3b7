/*
 * Tells Wayland from X11 by the type of GDK's display object, and answers the window-position and
 * tray questions from that.
 */
#include "shell/gtk/window/display_session.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>

namespace zelvo::shell::gtk {

bool is_wayland(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  // A null display counts as not Wayland.
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

bool is_wayland(GtkWidget* widget) { return is_wayland(gtk_widget_get_display(widget)); }

bool has_xembed_tray(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  // The Xlib calls below need a real X11 display.
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x_display = GDK_DISPLAY_XDISPLAY(display);
  // A system tray owns the selection _NET_SYSTEM_TRAY_S<screen>.
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x_display));
  // Screen 0 gives _NET_SYSTEM_TRAY_S0; the owner is looked up at each call, so a tray started
  // later is found.
  return XGetSelectionOwner(x_display, gdk_x11_get_xatom_by_name_for_display(display, selection.c_str())) != None;
#else
  return false;
#endif
}

WindowPositions window_positions(GtkWidget* widget) {
  return is_wayland(widget) ? WindowPositions::Unknown : WindowPositions::Known;
}

}  // namespace zelvo::shell::gtk
