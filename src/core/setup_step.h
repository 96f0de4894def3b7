#pragma once

// The set-up step: runs once on the main thread when the event loop is ready,
// and creates what the application shows.

#include <string_view>

#include "base/result.h"
#include "shell/app.h"

namespace zelvo {

Status run_setup_step(shell::App& app, std::string_view tray_png);

}  // namespace zelvo
