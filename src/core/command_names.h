#pragma once

// The names under which pages call the application's own commands.

#include <string_view>

namespace zelvo {

inline constexpr std::string_view kSetBadgeCommand = "set_badge";
inline constexpr std::string_view kNotifyCommand = "notify";
inline constexpr std::string_view kOpenOutsideCommand = "open_outside";

}  // namespace zelvo
