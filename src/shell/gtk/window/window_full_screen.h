#pragma once

// Full screen of one window, and whose it is. The user may make the window
// full screen (F11, the window manager, a restored state); a page may put one
// of its elements in full screen. Only the user's choice is the window's own
// state: it is what the window goes back to when the page's element leaves
// full screen, and the one reported to be remembered. A page that enters and
// leaves full screen, once or in a loop, changes no choice.
//
// The window follows a page's element into full screen only when the element
// belongs to the window's page or a frame of the page's own origin. The
// engine's full-screen request names no frame, so the window holds still
// until the top-level document has said, from a script world of the shell's
// that page script cannot reach, whose element took full screen; an element
// inside a frame of another origin is put out of full screen instead, and the
// window never changes. (Such a frame's own document gives full screen up at
// once too: see frame_privileges.h.) Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <vector>

#include "shell/gtk/glib/handle.h"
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
  ~WindowFullScreen();
  WindowFullScreen(const WindowFullScreen&) = delete;
  WindowFullScreen& operator=(const WindowFullScreen&) = delete;

  // Whether an element of the page holds full screen now.
  bool element_holds() const { return element_holds_; }
  // The user's choice, as last seen.
  bool chosen() const { return chosen_; }

  // F11: an element's full screen is left; otherwise the window's own full
  // screen is toggled.
  void toggle();

 private:
  static gboolean on_enter(WebKitWebView*, gpointer self);
  static gboolean on_leave(WebKitWebView*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_page_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_element_read(GObject* view, GAsyncResult* result, gpointer self);
  void follow_element(bool own);
  // The element's full screen is over: forgets it, and takes the window out
  // of the full screen it took for the element. Answers whether it did.
  bool end_element();
  void leave_element();

  GtkWindow* window_;
  WebKitWebView* view_;
  ChoiceListener on_choice_;
  bool chosen_ = false;
  bool element_holds_ = false;
  // The shell made the window full screen for the element (it was not
  // before): the window leaves full screen with the element.
  bool made_for_element_ = false;
  // A change of the window's full screen that the shell asked for the
  // element's sake, not the user's: entering (true) or leaving (false).
  std::optional<bool> element_change_;
  GObjectPtr<GCancellable> reading_;
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
