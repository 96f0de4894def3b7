#pragma once

// Places a popup window where the page asked, unless a window of the
// application stands there (shell/window/popup_placement.h). The page's
// requested place is applied when the popup is shown; this part moves it
// again, if need be, as the window is realized, which comes after that and
// before GTK sends the window's first geometry to the window manager, so the
// popup never appears anywhere else first. Nothing is done where the session
// places windows itself (Wayland). Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

class PopupPlacement {
 public:
  // `window` shows `view`, the popup of `opener`.
  PopupPlacement(GtkWindow* window, WebKitWebView* view, WebKitWebView* opener);
  PopupPlacement(const PopupPlacement&) = delete;
  PopupPlacement& operator=(const PopupPlacement&) = delete;

 private:
  static void on_realize(GtkWidget* window, gpointer self);

  WebKitWebView* view_;
  GObjectPtr<WebKitWebView> opener_;
  SignalConnection connection_;
};

}  // namespace zelvo::shell::gtk
