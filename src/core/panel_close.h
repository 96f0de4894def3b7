#pragma once

// What closing the panel window does. The panel window never closes: the
// application keeps running, and the user must always have a way back to it.
// While the desktop shows the tray icon, that way is the tray's menu, and the
// window hides. Without a tray host (stock GNOME has none) a hidden window
// could never be brought back and the application never ended from its own
// interface, so the window is minimized instead and stays on the task list.

#include <cstdint>

#include "shell/services.h"

namespace zelvo {

enum class PanelClose : uint8_t { Hide, Minimize };

PanelClose panel_close_action(shell::TrayPresence tray);

}  // namespace zelvo
