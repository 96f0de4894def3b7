/*
 * Checks how a desktop's colour preference becomes the look of the tray icon. A portal number is
 * read into an optional scheme, the scheme and the toolkit's dark flag pick a shade, and the shade
 * picks the icon's colour and name. The tests share no state; the luminance helpers serve the
 * contrast test alone.
 */
#include "shell/desktop/tray_icon_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::shell {
namespace {

TEST(TrayIconStyleTest, PortalValues) {
  struct Case {
    // Sixty-four bits wide so that 2^32 + 1 arrives whole; narrowed to 32 bits it would read as 1
    // and pass for PreferDark.
    int64_t value;
    std::optional<ColorScheme> expected;
  };
  const std::vector<Case> cases = {
      {0, ColorScheme::NoPreference}, {1, ColorScheme::PreferDark}, {2, ColorScheme::PreferLight},
      {3, std::nullopt},              {-1, std::nullopt},           {255, std::nullopt},
      {4294967297, std::nullopt},  // 1 in the low 32 bits: not 1
  };
  for (const auto& c : cases) EXPECT_EQ(color_scheme_from_portal(c.value), c.expected) << c.value;
}

// A name counts as dark when it ends in "-dark", in either case: without the hyphen "dark" fails,
// and with more text after it "Adwaita-dark-blue" fails.
TEST(TrayIconStyleTest, DarkThemeNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Adwaita-dark", true}, {"Yaru-dark", true}, {"Breeze-Dark", true}, {"-dark", true},
      {"Adwaita", false},     {"", false},         {"dark", false},       {"Darkness", false},
      {"Adwaita-dark-blue", false}, {"Adwaita:dark", false},
  };
  for (const auto& [name, dark] : cases) EXPECT_EQ(is_dark_theme_name(name), dark) << name;
}

TEST(TrayIconStyleTest, ShadeFollowsThePortalThenTheToolkit) {
  struct Case {
    std::optional<ColorScheme> portal;
    bool toolkit_dark;
    TrayIconShade expected;
  };
  const std::vector<Case> cases = {
      // A dark panel gets a light icon, a light panel a dark one.
      {ColorScheme::PreferDark, false, TrayIconShade::Light},
      {ColorScheme::PreferDark, true, TrayIconShade::Light},
      {ColorScheme::PreferLight, false, TrayIconShade::Dark},
      {ColorScheme::PreferLight, true, TrayIconShade::Dark},
      // No preference, or no portal: the toolkit's theme decides.
      {ColorScheme::NoPreference, true, TrayIconShade::Light},
      {ColorScheme::NoPreference, false, TrayIconShade::Dark},
      {std::nullopt, true, TrayIconShade::Light},
      {std::nullopt, false, TrayIconShade::Dark},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tray_icon_shade(c.portal, c.toolkit_dark), c.expected)
        << (c.portal ? static_cast<int>(*c.portal) : -1) << " " << c.toolkit_dark;
  }
}

TEST(TrayIconStyleTest, AnUnknownPortalValueKeepsTheShade) {
  // What a caller does with a value it cannot read: it keeps the scheme it
  // had, so the shade stays.
  for (int64_t unknown : {3, 7, -2}) {
    for (auto kept : {ColorScheme::PreferDark, ColorScheme::PreferLight}) {
      std::optional<ColorScheme> portal = kept;
      // An unreadable value leaves `portal` untouched. Losing the scheme would let the toolkit's
      // false choose Dark, so the PreferDark round, which expects Light, is the one that would
      // show it.
      if (auto read = color_scheme_from_portal(unknown)) portal = read;
      EXPECT_EQ(tray_icon_shade(portal, false), tray_icon_shade(kept, false)) << unknown;
    }
  }
}

// Undoes the sRGB curve, giving linear light from 0 to 1: 0x30 is 48 / 255 = 0.188, which becomes
// about 0.030.
double channel(uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb colour) {
  // The weights add up to 1, so white has luminance 1 and a grey has the value of its one channel.
  return 0.2126 * channel(colour.red) + 0.7152 * channel(colour.green) + 0.0722 * channel(colour.blue);
}

// WCAG 2 contrast ratio.
double contrast(Rgb a, Rgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // Larger over smaller makes the argument order irrelevant, and 0.05 keeps the divisor above
  // zero. White on the 0x30 panel gives 1.05 / 0.0796, about 13.2, the most a light icon can reach
  // there.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(TrayIconStyleTest, EachShadeReadsWellOnItsPanel) {
  const Rgb white{0xFF, 0xFF, 0xFF};
  const Rgb dark_panel{0x30, 0x30, 0x30};
  const double light_on_dark = contrast(tray_icon_colour(TrayIconShade::Light), dark_panel);
  const double dark_on_white = contrast(tray_icon_colour(TrayIconShade::Dark), white);
  EXPECT_GE(light_on_dark, 11.0);
  EXPECT_GE(dark_on_white, 11.0);
  RecordProperty("light_icon_on_303030", std::to_string(light_on_dark));
  RecordProperty("dark_icon_on_white", std::to_string(dark_on_white));
}

TEST(TrayIconStyleTest, IconNamesAreSymbolicAndDifferPerShade) {
  EXPECT_EQ(tray_icon_name("zelvo", TrayIconShade::Light), "zelvo-tray-light-symbolic");
  EXPECT_EQ(tray_icon_name("zelvo", TrayIconShade::Dark), "zelvo-tray-dark-symbolic");
}

}  // namespace
}  // namespace zelvo::shell
