#pragma once

// Files that the install puts at a fixed place relative to the launcher
// (the application module, the application's icon); the build tree keeps the
// same layout, so a copy run from its build tree finds them too.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace zelvo::shell::gtk {

// `relative` (for example "../lib/zelvo-desktop/zelvo-desktop-app.so") taken
// from the running launcher's own folder.
Result<std::filesystem::path> beside_launcher(std::string_view relative);

}  // namespace zelvo::shell::gtk
