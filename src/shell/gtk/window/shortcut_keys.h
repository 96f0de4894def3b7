#pragma once

// The keyboard shortcuts of an application window (shell/window/window_shortcuts.h)
// carried out on GTK: quit, close request, reload and zoom, each in its turn.
//
// A key press reaches the window's key-press-event handlers, then GtkWindow's
// own handler, which hands it to the focused widget. The web view takes every
// key there, lets the page see it, and delivers the same event to the window
// a second time only when the page did not consume it (no preventDefault(),
// no editing command); a key that the page kept, or that a hung page never
// answered, does not come back.
//   - Quit and close are seen first, by a handler that runs before
//     GtkWindow's: the page never gets them, whatever it or a focused frame
//     of it does with keys.
//   - Reload and zoom are seen last, by a handler that runs after GtkWindow's.
//     On the first delivery the web view stops the key before that point; only
//     the second delivery, the key the page left alone, gets there (or a key
//     typed while the focus is outside the web view, which no page saw).
// (The full-screen key, FullScreenKeys, is seen first too.) Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

class ShellApp;
class NativeWindow;

class ShortcutKeys {
 public:
  ShortcutKeys(ShellApp& app, NativeWindow& native, WebKitWebView* view);
  ShortcutKeys(const ShortcutKeys&) = delete;
  ShortcutKeys& operator=(const ShortcutKeys&) = delete;

 private:
  static gboolean on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_key_after_page(GtkWidget*, GdkEventKey* event, gpointer self);

  ShellApp& app_;
  NativeWindow& native_;
  WebKitWebView* view_;
  SignalConnection before_page_;
  SignalConnection after_page_;
};

}  // namespace zelvo::shell::gtk
