#pragma once

// The keyboard shortcuts of the application's own windows (the panel and the
// back-office), as every backend reads them: which key press does what, when,
// and the steps of the zoom. There is no menu bar; these keys, the window
// buttons and the tray are the way to these actions.
//
// Quit and close are the application's, as browsers reserve them: they act
// before the page sees the key, so neither the page nor a frame inside it can
// keep them (a page that calls preventDefault() on every key included). The
// other shortcuts come after the page: a backend acts on them only when the
// page left the key alone, so a page that handles Ctrl+R or the zoom keys
// itself and calls preventDefault() keeps them, and the shortcut does nothing.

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

// When a backend acts on a shortcut.
enum class ShortcutTurn {
  BeforePage,  // the page never sees the key
  AfterPage,   // only a key that the page left alone
};

ShortcutTurn turn_of(ShortcutAction action);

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
