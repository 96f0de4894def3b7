/*
 * Checks the compiled-in values and gathers them into one configuration, from which the shell's
 * own is then derived. The second step relies on the origins parsed by the first, because the
 * access policy is built from them. Both stop at the first failure and return its error.
 */
#include "core/builtin_config.h"

#include <utility>

#include "core/access_control.h"
#include "core/build_info.h"
#include "core/deep_link.h"
#include "resources.h"

namespace zelvo {

Result<BuiltinConfig> build_builtin_config() {
  auto origins = make_origins(build_info::kPanelOrigin, build_info::kBackofficeOrigin);
  if (!origins) return origins.error();

  // Four bytes per pixel give 4 * 32 * 32 = 4096 bytes; the shell receives the size as a separate
  // value, so the two must agree.
  if (resources::default_window_icon_rgba.size() != 4 * kDefaultWindowIconSize * kDefaultWindowIconSize) {
    return make_error("the default window icon is not 32 x 32 RGBA");
  }

  return BuiltinConfig{
      .product_name = std::string(kProductName),
      .version = std::string(build_info::kVersion),
      .bundle_identifier = std::string(build_info::kBundleIdentifier),
      .origins = std::move(origins).value(),
      .default_window_icon_rgba = resources::default_window_icon_rgba,
  };
}

Result<shell::Config> make_shell_config(const BuiltinConfig& config) {
  auto access_policy = make_access_policy(config.origins.panel_origin, config.origins.backoffice_origin);
  if (!access_policy) return access_policy.error();
  return shell::Config{
      .product_name = config.product_name,
      .identifier = config.bundle_identifier,
      .default_window_icon_rgba = config.default_window_icon_rgba,
      .default_window_icon_size = kDefaultWindowIconSize,
      .access_policy = std::move(access_policy).value(),
      .deep_link_schemes = {std::string(kDeepLinkScheme)},
  };
}

}  // namespace zelvo
