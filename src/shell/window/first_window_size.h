#pragma once

// The size a window opens at when nothing is remembered for it. The size its
// description asks for is kept where the monitor's work area (the monitor
// less the desktop's panels and docks) holds it with room to spare; on a
// smaller screen each side shrinks to a share of the work area, never below
// the window's minimum size where the work area holds that.
//
// The room to spare matters to more than looks: GNOME's window manager
// maximizes by itself a window that maps larger than 80 % of the work area,
// and other window managers push a window that does not fit partly off the
// screen. On Wayland the work area a client sees is the whole monitor, so
// the share also leaves room for panels the application cannot see.

#include <optional>

#include "shell/geometry.h"

namespace zelvo::shell {

// The largest share of the work area's width and of its height that a first
// window takes: 85 % of each side is 72 % of the area.
inline constexpr double kFirstWindowShare = 0.85;

LogicalSize first_window_size(LogicalSize wanted, std::optional<LogicalSize> minimum, LogicalSize work_area);

}  // namespace zelvo::shell
