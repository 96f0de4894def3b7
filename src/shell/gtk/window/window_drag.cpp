#include "shell/gtk/window/window_drag.h"

#include <cmath>

#include "shell/gtk/window/native_window.h"
#include "shell/gtk/window/window_full_screen.h"
#include "shell/gtk/window/window_state_store.h"

namespace zelvo::shell::gtk {

WindowDrag::WindowDrag(NativeWindow& native, WebKitWebView* view)
    : native_(native),
      press_connection_(view, "button-press-event", G_CALLBACK(&WindowDrag::on_button_press), this) {}

void WindowDrag::start_dragging() {
  GtkWindow* window = native_.gtk_window();
  if (!window) return;
  // The page's command arrives a round trip after the press. A quick click
  // has been released by then, and a move started now would have the window
  // manager follow the pointer until the next click, which it would swallow
  // (the second click of a double click among them). So the move starts only
  // while the button is still down.
  if (!primary_button_held()) return;
  double x = 0;
  double y = 0;
  guint button = 1;
  if (last_press_) {
    x = last_press_->x_root;
    y = last_press_->y_root;
    button = last_press_->button;
  } else if (GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window))) {
    // No press seen on this view: start from wherever the pointer is.
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      int px = 0;
      int py = 0;
      gdk_device_get_position(pointer, nullptr, &px, &py);
      x = px;
      y = py;
    }
  }
  gtk_window_begin_move_drag(window, static_cast<int>(button), static_cast<int>(std::lround(x)),
                             static_cast<int>(std::lround(y)), GDK_CURRENT_TIME);
}

bool WindowDrag::primary_button_held() const {
  GtkWidget* window = GTK_WIDGET(native_.gtk_window());
  GdkWindow* surface = gtk_widget_get_window(window);
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // Without a way to ask, keep the old behaviour and let the move start.
  if (!surface || !pointer) return true;
  GdkModifierType mask{};
  // Asks the X server for the pointer's state now, not for the last event's.
  gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &mask);
  return (mask & GDK_BUTTON1_MASK) != 0;
}

void WindowDrag::toggle_maximize() {
  GtkWindow* window = native_.gtk_window();
  if (!window) return;
  // In full screen, the double click leaves it, as the zoom button does.
  if (is_full_screen(window))
    gtk_window_unfullscreen(window);
  else if (gtk_window_is_maximized(window))
    gtk_window_unmaximize(window);
  else {
    note_maximize_asked(window);
    gtk_window_maximize(window);
  }
}

gboolean WindowDrag::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* drag = static_cast<WindowDrag*>(self);
  // Remembered for the page's start-dragging command, which arrives after the
  // press has gone to the page.
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY)
    drag->last_press_ = Press{event->button, event->x_root, event->y_root, event->time};
  return FALSE;
}

}  // namespace zelvo::shell::gtk
