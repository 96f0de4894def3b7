#pragma once

// The start-up routine: assembles the application on the window shell and
// hands the main thread to its event loop.

#include <string_view>

#include "shell/app.h"

namespace zelvo {

// What start-up takes from the executable's embedded resources.
struct StartupResources {
  std::string_view tray_png;
};

StartupResources embedded_resources();

// Builds the configuration, registers the services, the managed state, the
// command dispatcher, the set-up step and the window-event listener, builds
// the application and runs its event loop. Answers the exit code once the
// loop has ended. A failure to build the configuration or the application
// ends the process at once (no clean-up).
int start(shell::Builder& builder, const StartupResources& resources = embedded_resources());

// The message and abort of a start-up failure; never returns.
[[noreturn]] void fail_start(const Error& error, std::string_view where);

}  // namespace zelvo
