#include "core/builtin_config.h"

#include <utility>

#include "core/build_info.h"
#include "resources.h"

namespace zelvo {
namespace {

Result<url::URLPattern> parse_origin_pattern(std::string_view origin) {
  std::string pattern = std::string(origin) + "/*";
  auto parsed = url::URLPattern::create(url::URLPatternInput{pattern});
  if (!parsed) return make_error("URL pattern \"" + pattern + "\": " + parsed.error().message);
  return std::move(parsed).value();
}

}  // namespace

Result<BuiltinConfig> build_builtin_config() {
  auto version = parse_semantic_version(build_info::kVersion);
  if (!version) return version.error();

  std::string panel_url_text = std::string(build_info::kPanelOrigin) + std::string(kPanelPath);
  auto panel_url = url::URL::parse(panel_url_text);
  if (!panel_url) return make_error("invalid panel URL \"" + panel_url_text + "\"");

  auto panel_pattern = parse_origin_pattern(build_info::kPanelOrigin);
  if (!panel_pattern) return panel_pattern.error();
  auto backoffice_pattern = parse_origin_pattern(build_info::kBackofficeOrigin);
  if (!backoffice_pattern) return backoffice_pattern.error();

  if (resources::default_window_icon_rgba.size() != 4 * kDefaultWindowIconSize * kDefaultWindowIconSize) {
    return make_error("the default window icon is not 32 x 32 RGBA");
  }

  return BuiltinConfig{
      .identity =
          {
              .product_name = std::string(kProductName),
              .package_name = std::string(build_info::kPackageName),
              .version_text = std::string(build_info::kVersion),
              .version = std::move(version).value(),
              .authors = "",
              .description = std::string(build_info::kDescription),
              .bundle_identifier = std::string(build_info::kBundleIdentifier),
          },
      .remote =
          {
              .panel_origin = std::string(build_info::kPanelOrigin),
              .backoffice_origin = std::string(build_info::kBackofficeOrigin),
              .panel_url = std::move(*panel_url),
              .panel_pattern = std::move(panel_pattern).value(),
              .backoffice_pattern = std::move(backoffice_pattern).value(),
          },
      .bundle =
          {
              .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"},
              .minimum_system_version = "10.13",
          },
      .access_lists = {"panel", "backoffice"},
      .facilities = {{std::string(kDeepLinkFacility), FacilitySettings{{std::string(kCustomUrlScheme)}}}},
      .default_window_icon_rgba = resources::default_window_icon_rgba,
  };
}

shell::Config make_shell_config(const BuiltinConfig& config) {
  shell::Config shell_config;
  shell_config.product_name = config.identity.product_name;
  shell_config.identifier = config.identity.bundle_identifier;
  shell_config.version = config.identity.version_text;
  shell_config.default_window_icon_rgba = config.default_window_icon_rgba;
  shell_config.default_window_icon_size = kDefaultWindowIconSize;
  if (auto deep_links = config.facilities.find(kDeepLinkFacility); deep_links != config.facilities.end()) {
    shell_config.deep_link_schemes = deep_links->second.schemes;
  }
  // The access policy is attached by start-up, from the access lists.
  return shell_config;
}

}  // namespace zelvo
