#pragma once

// The keyboard shortcuts of the application's own windows (the panel and the
// back-office), as every backend reads them: which key press does what, and
// the steps of the zoom. There is no menu bar; these keys, the window buttons
// and the tray are the way to these actions.
//
// The page comes first: a backend acts on a shortcut only when the page left
// the key alone. A page that handles Ctrl+R (or Ctrl+F, or any of these keys)
// itself and calls preventDefault() keeps it, and the shortcut does nothing.

#include <optional>
#include <string_view>

namespace zelvo::shell {

enum class ShortcutAction {
  Quit,       // Ctrl+Q: ends the application as the tray's quit item does (status 0)
  Close,      // Ctrl+W: the window's close request, as from its close button
  Reload,     // Ctrl+R, F5
  ZoomIn,     // Ctrl+Plus, Ctrl+Equal, Ctrl+keypad Plus
  ZoomOut,    // Ctrl+Minus, Ctrl+keypad Minus
  ZoomReset,  // Ctrl+0, Ctrl+keypad 0
};

// One key press as the backend saw it.
struct KeyPress {
  // The key's name as X11 keysyms spell it, with the case the layout gave
  // it: "q", "Q", "F5", "plus", "equal", "minus", "0", "KP_Add".
  std::string_view key = {};
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;  // Super, Meta or Hyper
};

// The action of a key press, or none. Letters match in either case (Caps
// Lock); Shift is accepted only where common layouts need it to reach the key
// (Plus, and Equal on layouts that put it on a shifted key). Alt and Super
// never make a shortcut.
std::optional<ShortcutAction> shortcut_for(const KeyPress& press);

// The zoom levels the shortcuts step through, 30 % to 300 %; a window starts
// at 100 % and is not remembered.
inline constexpr double kDefaultZoomLevel = 1.0;
// The next level up, or down, from any level; the ends stay where they are.
double zoomed_in(double level);
double zoomed_out(double level);

}  // namespace zelvo::shell
