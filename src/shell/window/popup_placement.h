#pragma once

// Where a popup goes on a desktop that lets applications place their windows.
// A page may ask for any place, the exact rectangle of the window that opened
// it included: a popup there, titled like the application, would pass itself
// off as that window. So a popup goes where its page asked unless a window of
// the application already stands there; then, and when the page asked for no
// place, it goes one step below and to the right of its opener, the way
// browsers cascade new windows, and on down the cascade past every window of
// the application it would meet.

#include <optional>
#include <span>

#include "shell/geometry.h"

namespace zelvo::shell {

// How far each window of a cascade sits from the one before it, in logical
// pixels, across and down. Two windows whose corners are closer than this on
// both axes stand in the same place.
inline constexpr int kCascadeStep = 32;

// The popup's corner (the top-left of its frame, in the desktop's logical
// pixels) from the corner its page asked for, if any, its opener's corner and
// the corners of the application's other windows on screen (the opener's
// among them or not).
LogicalPosition popup_corner(std::optional<LogicalPosition> asked, LogicalPosition opener,
                             std::span<const LogicalPosition> windows);

}  // namespace zelvo::shell
