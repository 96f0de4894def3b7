#pragma once

// The application's whole configuration, compiled in. Nothing here is read
// from a file, the environment or the command line; the deployment values
// (the two origins) are fixed when the application is built. Start-up builds
// it once and hands it on: to the shell, to the access policy and to the
// set-up step, which gives every window's handlers their copy of the origins.

#include <string>
#include <string_view>

#include "base/result.h"
#include "core/origins.h"
#include "shell/app.h"

namespace zelvo {

inline constexpr std::string_view kProductName = "Zelvo";
inline constexpr int kDefaultWindowIconSize = 32;

struct BuiltinConfig {
  std::string product_name;
  std::string version;            // a semantic version; the panel sees this text
  std::string bundle_identifier;  // application id, desktop entry and data folders
  Origins origins;                // the two sites, parsed
  std::string_view default_window_icon_rgba;  // 32 x 32, RGBA, rows top to bottom
};

// Builds the configuration from the values of this build. Fails only when a
// build value does not parse, which the build itself guards against.
Result<BuiltinConfig> build_builtin_config();

// What the window shell is built from, the access policy of the embedded
// access lists for the configured origins included.
Result<shell::Config> make_shell_config(const BuiltinConfig& config);

}  // namespace zelvo
