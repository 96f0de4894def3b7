#pragma once

// Geometry shared by the panel and back-office windows.

#include "shell/geometry.h"

namespace zelvo {

inline constexpr shell::LogicalSize kMainWindowInnerSize{1280.0, 800.0};
inline constexpr shell::LogicalSize kMainWindowMinInnerSize{960.0, 600.0};
// Where the close, minimize and zoom buttons sit over the page.
inline constexpr shell::LogicalPosition kWindowButtonsPosition{18.0, 39.0};

}  // namespace zelvo
