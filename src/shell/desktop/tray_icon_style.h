#pragma once

// Which tray icon a panel gets: light artwork on a dark panel, dark artwork
// on a light one. Linux panels do not tint application icons the way a
// menu bar tints a template image, so the shell picks the colour itself from
// what the desktop says about its appearance:
//
// - the desktop portal's `org.freedesktop.appearance` `color-scheme`
//   (0 no preference, 1 prefer dark, 2 prefer light), when a portal answers;
// - else, and when the portal has no preference, the toolkit theme: a theme
//   that prefers dark, or whose name ends in "-dark", means a dark panel.
//
// A portal value this code does not know changes nothing: the caller keeps
// what it had.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::shell {

enum class ColorScheme : uint8_t { NoPreference, PreferDark, PreferLight };

// The portal's number, or nothing for a value outside the three known ones.
std::optional<ColorScheme> color_scheme_from_portal(int64_t value);

// "Adwaita-dark", "Yaru-dark", "Breeze-Dark": the toolkit's naming of dark
// theme variants (case-insensitive).
bool is_dark_theme_name(std::string_view theme_name);

enum class TrayIconShade : uint8_t { Light, Dark };

// `portal` is the portal's last known scheme, nothing when no portal answered.
TrayIconShade tray_icon_shade(std::optional<ColorScheme> portal, bool toolkit_prefers_dark);

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The artwork's colour for the shade: both keep a contrast above 11:1 with
// the panels they are meant for (white and #303030 measured).
Rgb tray_icon_colour(TrayIconShade shade);

// "<tray id>-tray-light-symbolic" / "...-dark-symbolic": one name per shade,
// so a panel that caches icons by name reloads the artwork when the shade
// changes, and the same name every run, so files never pile up. The
// "-symbolic" ending lets panels that recolour symbolic icons to their own
// foreground do so.
std::string tray_icon_name(std::string_view tray_id, TrayIconShade shade);

}  // namespace zelvo::shell
