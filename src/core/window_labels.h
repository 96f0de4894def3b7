#pragma once

// The labels by which the shell finds the application's two main windows.

#include <string_view>

namespace zelvo {

inline constexpr std::string_view kPanelWindowLabel = "main";
inline constexpr std::string_view kBackofficeWindowLabel = "backoffice";

}  // namespace zelvo
