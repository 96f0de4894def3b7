#pragma once

// The application's whole configuration, compiled in. Nothing here is read
// from a file, the environment or the command line; the deployment values
// (the two origins) are fixed when the application is built.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/semantic_version.h"
#include "shell/app.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace zelvo {

inline constexpr std::string_view kProductName = "Zelvo";
inline constexpr std::string_view kPanelPath = "/panel";
inline constexpr std::string_view kCustomUrlScheme = "zelvo";
inline constexpr std::string_view kDeepLinkFacility = "deep-link";

struct Identity {
  std::string product_name;
  std::string package_name;
  std::string version_text;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string bundle_identifier;
};

struct RemoteLocations {
  std::string panel_origin;       // as configured, no trailing slash
  std::string backoffice_origin;  // as configured, no trailing slash
  url::URL panel_url;             // the panel origin followed by "/panel"
  url::URLPattern panel_pattern;       // the panel origin followed by "/*"
  url::URLPattern backoffice_pattern;  // the back-office origin followed by "/*"
};

struct BundleSettings {
  std::vector<std::string> icons;
  std::string minimum_system_version;
};

struct FacilitySettings {
  std::vector<std::string> schemes;
};

struct BuiltinConfig {
  Identity identity;
  RemoteLocations remote;
  BundleSettings bundle;
  std::vector<std::string> access_lists;  // identifiers, in order
  std::map<std::string, FacilitySettings, std::less<>> facilities;
  std::string_view default_window_icon_rgba;  // 32 x 32, RGBA, rows top to bottom
};

inline constexpr int kDefaultWindowIconSize = 32;

// Builds the configuration from the values of this build. Fails only when a
// build value does not parse, which the build itself guards against.
Result<BuiltinConfig> build_builtin_config();

// What the window shell is built from.
shell::Config make_shell_config(const BuiltinConfig& config);

}  // namespace zelvo
