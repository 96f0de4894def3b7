#include "shell/gtk/window/full_screen_keys.h"

#include "shell/gtk/window/window_full_screen.h"

namespace zelvo::shell::gtk {

FullScreenKeys::FullScreenKeys(GtkWindow* window, WindowFullScreen& full_screen)
    : full_screen_(full_screen),
      // Before the window's own handler, which hands keys to the focused
      // widget (the web view): the page never sees F11.
      connection_(window, "key-press-event", G_CALLBACK(&FullScreenKeys::on_key_press), this) {}

gboolean FullScreenKeys::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  // Only the plain key: Shift+F11 or Ctrl+F11 are the page's.
  if (event->keyval != GDK_KEY_F11 || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
    return GDK_EVENT_PROPAGATE;
  static_cast<FullScreenKeys*>(self)->full_screen_.toggle();
  return GDK_EVENT_STOP;
}

}  // namespace zelvo::shell::gtk
