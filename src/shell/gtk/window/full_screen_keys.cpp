#include "shell/gtk/window/full_screen_keys.h"

#include "shell/gtk/window/window_full_screen.h"

namespace zelvo::shell::gtk {

FullScreenKeys::FullScreenKeys(GtkWindow* window, WindowFullScreen& full_screen)
    : full_screen_(full_screen),
      // Before the window's own handler, which hands keys to the focused
      // widget (the web view).
      connection_(window, "key-press-event", G_CALLBACK(&FullScreenKeys::on_key_press), this) {}

gboolean FullScreenKeys::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto& full_screen = static_cast<FullScreenKeys*>(self)->full_screen_;
  // Only the plain keys: Shift+F11 or Ctrl+Escape are the page's.
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != 0) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_F11:
      full_screen.toggle();
      return TRUE;
    case GDK_KEY_Escape:
      // An element's full screen is the engine's to leave, and an Escape
      // that leaves nothing belongs to the page.
      return full_screen.leave() ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace zelvo::shell::gtk
