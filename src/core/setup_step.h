#pragma once

// The set-up step: runs once on the main thread when the event loop is ready,
// and creates what the application shows.

#include <string_view>

#include "base/result.h"
#include "core/builtin_config.h"
#include "shell/app.h"

namespace zelvo {

// Builds the panel window and the tray from the configuration's origins and
// version; the window's handlers get their own copy of the origins.
Status run_setup_step(shell::App& app, const BuiltinConfig& config, std::string_view tray_png);

}  // namespace zelvo
