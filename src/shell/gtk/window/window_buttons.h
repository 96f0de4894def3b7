#pragma once

// The close, minimize and zoom buttons that a window with an overlay title
// bar draws over its page, since it has no title bar of its own.

#include <gtk/gtk.h>

#include <optional>

#include "shell/geometry.h"

namespace zelvo::shell::gtk {

// Where the row of buttons sits, in logical pixels from the window's top
// left corner.
struct ButtonRowPlacement {
  int left = 0;  // from the left edge to the first button
  int top = 0;   // from the top edge to the buttons' top
};

inline constexpr int kWindowButtonSize = 12;
inline constexpr int kWindowButtonSpacing = 8;

// The buttons' placement for a requested position: x is the first button's
// distance from the left edge, and y the height of the title strip in whose
// middle the buttons sit. Without a position, the strip is 28 pixels high
// and the buttons start 12 pixels from the left.
ButtonRowPlacement place_window_buttons(std::optional<LogicalPosition> requested);

// A box with the three buttons, ready to be added to a GtkOverlay above the
// web view. The buttons act on `window`.
GtkWidget* make_window_buttons(GtkWindow* window, GtkWidget* overlay, ButtonRowPlacement placement);

}  // namespace zelvo::shell::gtk
