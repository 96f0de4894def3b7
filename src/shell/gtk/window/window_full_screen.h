#pragma once

// Full screen of one window, and whose it is. A page may put one of its
// elements in full screen, and the engine then makes the whole window full
// screen; the user may make the window full screen (F11, the window manager,
// a restored state). Only the user's choice is the window's own state: it is
// what the window goes back to when the page's element leaves full screen,
// and the one reported to be remembered. A page that enters and leaves full
// screen, once or in a loop, changes no choice. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

// Whether the window is full screen now, for whatever reason. GTK 3 has no
// getter of its own for it.
bool is_full_screen(GtkWindow* window);

class WindowFullScreen {
 public:
  // Told each time the user's choice changes: true when the user made the
  // window full screen, false when they left it.
  using ChoiceListener = std::function<void(bool full_screen)>;

  // Watches `window` and the page in `view`, its web view.
  WindowFullScreen(GtkWindow* window, WebKitWebView* view, ChoiceListener on_choice);
  WindowFullScreen(const WindowFullScreen&) = delete;
  WindowFullScreen& operator=(const WindowFullScreen&) = delete;

  // Whether an element of the page holds full screen now.
  bool element_holds() const { return element_holds_; }
  // The user's choice, as last seen.
  bool chosen() const { return chosen_; }

  // F11: an element's full screen is left; otherwise the window's own full
  // screen is toggled.
  void toggle();
  // Escape: leaves a full screen that no element holds. Answers false when
  // there was none (an element's full screen is the engine's to leave).
  bool leave();

 private:
  static gboolean on_enter(WebKitWebView*, gpointer self);
  static gboolean on_leave(WebKitWebView*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void leave_element();

  GtkWindow* window_;
  WebKitWebView* view_;
  ChoiceListener on_choice_;
  bool chosen_ = false;
  bool element_holds_ = false;
  // The element has left while the window was full screen: the engine's
  // next change takes the window out of full screen, which is not a choice.
  bool element_leaving_ = false;
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
