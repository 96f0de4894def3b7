/*
 * Carries out window shortcuts through two handlers on the same key-press signal, one running
 * before GtkWindow's own handler and one after it. Both look the key up with shortcut_in_turn,
 * which yields an action only in that action's own turn, so the other handler lets the key pass. A
 * handler stops the event only once it has acted on it.
 */
#include "shell/gtk/window/shortcut_keys.h"

#include <optional>

#include "shell/gtk/app/shell_app.h"
#include "shell/gtk/window/native_window.h"
#include "shell/window/window_shortcuts.h"

namespace zelvo::shell::gtk {

namespace {

KeyPress key_press_of(const GdkEventKey& event) {
  const guint modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  // The name is that of the symbol typed, with Shift already applied: on a US layout Shift and =
  // give "plus", with shift set as well. A key value without a name gives null, which becomes an
  // empty key.
  const char* name = gdk_keyval_name(event.keyval);
  return KeyPress{.key = name ? name : "",
                  .control = (modifiers & GDK_CONTROL_MASK) != 0,
                  .shift = (modifiers & GDK_SHIFT_MASK) != 0,
                  .alt = (modifiers & GDK_MOD1_MASK) != 0,
                  .super = (modifiers & (GDK_SUPER_MASK | GDK_META_MASK | GDK_HYPER_MASK)) != 0};
}

// The key's shortcut when it is one of `turn`.
std::optional<ShortcutAction> shortcut_in_turn(const GdkEventKey& event, ShortcutTurn turn) {
  const auto action = shortcut_for(key_press_of(event));
  if (!action || turn_of(*action) != turn) return std::nullopt;
  return action;
}

}  // namespace

// Both connections are made on the GtkWindow itself, so the native window must still exist here.
ShortcutKeys::ShortcutKeys(ShellApp& app, NativeWindow& native, WebKitWebView* view)
    : app_(app),
      native_(native),
      view_(view),
      before_page_(native.gtk_window(), "key-press-event", G_CALLBACK(&ShortcutKeys::on_key_before_page), this),
      after_page_(native.gtk_window(), "key-press-event", G_CALLBACK(&ShortcutKeys::on_key_after_page), this,
                  G_CONNECT_AFTER) {}

gboolean ShortcutKeys::on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<ShortcutKeys*>(data);
  const auto action = shortcut_in_turn(*event, ShortcutTurn::BeforePage);
  if (!action) return GDK_EVENT_PROPAGATE;
  switch (*action) {
    case ShortcutAction::Quit:
      self->app_.exit(0);
      break;
    case ShortcutAction::Close:
      // The window manager's close: the window's listener decides what
      // closing means for it.
      self->native_.request_close();
      break;
    default:
      return GDK_EVENT_PROPAGATE;
  }
  // Stopping ends the emission: GtkWindow's handler does not pass the key to the focused widget,
  // and on_key_after_page does not run for it.
  return GDK_EVENT_STOP;
}

gboolean ShortcutKeys::on_key_after_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<ShortcutKeys*>(data);
  const auto action = shortcut_in_turn(*event, ShortcutTurn::AfterPage);
  if (!action) return GDK_EVENT_PROPAGATE;
  WebKitWebView* view = self->view_;
  switch (*action) {
    case ShortcutAction::Reload:
      webkit_web_view_reload(view);
      break;
    case ShortcutAction::ZoomIn:
      // Each step starts from the view's present level, so no zoom state is kept here that could
      // drift from it.
      webkit_web_view_set_zoom_level(view, zoomed_in(webkit_web_view_get_zoom_level(view)));
      break;
    case ShortcutAction::ZoomOut:
      webkit_web_view_set_zoom_level(view, zoomed_out(webkit_web_view_get_zoom_level(view)));
      break;
    case ShortcutAction::ZoomReset:
      webkit_web_view_set_zoom_level(view, kDefaultZoomLevel);
      break;
    default:
      return GDK_EVENT_PROPAGATE;
  }
  return GDK_EVENT_STOP;
}

}  // namespace zelvo::shell::gtk
