/*
 * Maps what the desktop says about its appearance to a shade, and the shade to the artwork's
 * colour and icon name. The functions keep no state, so equal inputs give equal answers.
 */
#include "shell/desktop/tray_icon_style.h"

#include <cctype>

namespace zelvo::shell {

std::optional<ColorScheme> color_scheme_from_portal(int64_t value) {
  switch (value) {
    case 0:
      return ColorScheme::NoPreference;
    case 1:
      return ColorScheme::PreferDark;
    case 2:
      return ColorScheme::PreferLight;
    default:
      return std::nullopt;
  }
}

bool is_dark_theme_name(std::string_view theme_name) {
  constexpr std::string_view kSuffix = "-dark";
  // Without this check the subtraction below would wrap around for a short name.
  if (theme_name.size() < kSuffix.size()) return false;
  const std::string_view tail = theme_name.substr(theme_name.size() - kSuffix.size());
  for (size_t i = 0; i < kSuffix.size(); ++i) {
    // Only the theme name is lowered, so kSuffix must stay lower case. The cast keeps negative
    // char values away from tolower.
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kSuffix[i]) return false;
  }
  return true;
}

TrayIconShade tray_icon_shade(std::optional<ColorScheme> portal, bool toolkit_prefers_dark) {
  // An empty portal value equals neither scheme, so it falls through to the toolkit just as
  // NoPreference does.
  if (portal == ColorScheme::PreferDark) return TrayIconShade::Light;
  if (portal == ColorScheme::PreferLight) return TrayIconShade::Dark;
  return toolkit_prefers_dark ? TrayIconShade::Light : TrayIconShade::Dark;
}

Rgb tray_icon_colour(TrayIconShade shade) {
  switch (shade) {
    case TrayIconShade::Light:
      return {0xF2, 0xF2, 0xF2};
    case TrayIconShade::Dark:
      return {0x2E, 0x2E, 0x2E};
  }
  return {0x2E, 0x2E, 0x2E};
}

std::string tray_icon_name(std::string_view tray_id, TrayIconShade shade) {
  return std::string(tray_id) + (shade == TrayIconShade::Light ? "-tray-light-symbolic" : "-tray-dark-symbolic");
}

}  // namespace zelvo::shell
