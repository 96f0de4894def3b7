#pragma once

// The tray icon and its two-item menu: bring the application back, or end it.

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/app.h"

namespace zelvo {

inline constexpr std::string_view kTrayId = "zelvo";
inline constexpr std::string_view kTrayOpenItem = "open";
inline constexpr std::string_view kTrayQuitItem = "quit";

Status create_tray(shell::App& app, std::string_view png);

// Acts on the chosen menu item.
void on_tray_menu_event(shell::App& app, const std::string& item_id);

}  // namespace zelvo
