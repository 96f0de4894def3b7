#pragma once

// The keyboard shortcuts of an application window (shell/window_shortcuts.h)
// carried out on GTK: quit, close request, reload and zoom.
//
// The page comes first. The handler runs after the window's own handling of
// a key press, which hands the key to the focused web view; WebKit takes every
// key at first, lets the page see it, and delivers the event to the window a
// second time only when the page did not consume it (no preventDefault(), no
// editing command). Only that second delivery reaches the handler, so a page
// keeps the keys it handles. (The full-screen keys, FullScreenKeys, work the
// other way round: they are the shell's before the page sees them.)
// Main thread only.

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
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);

  ShellApp& app_;
  NativeWindow& native_;
  WebKitWebView* view_;
  SignalConnection connection_;
};

}  // namespace zelvo::shell::gtk
