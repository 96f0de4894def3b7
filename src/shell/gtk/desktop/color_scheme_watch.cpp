/*
 * Combines the portal's colour scheme with GTK's theme settings into one shade and reports it when
 * it changes. BusValueWatch handles the bus side and hands each result to portal_value, which sets
 * or clears portal_; GTK's notifications go straight to update. Both paths meet in update, which
 * recomputes the shade from the two sources and calls on_change_ only if it differs from shade_.
 */
#include "shell/gtk/desktop/color_scheme_watch.h"

#include <utility>

namespace zelvo::shell::gtk {
namespace {

constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";

// A dark theme name is enough even when the dark preference is off; without GTK settings the
// answer is false.
bool toolkit_prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean prefers_dark = FALSE;
  GCharPtr theme;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name", theme.out(), nullptr);
  return prefers_dark || (theme.get() && is_dark_theme_name(theme.get()));
}

}  // namespace

ColorSchemeWatch::ColorSchemeWatch(GDBusConnection* session_bus, std::function<void(TrayIconShade)> on_change)
    : on_change_(std::move(on_change)) {
  // The starting shade is stored without calling on_change_, so the owner has to read it from
  // shade().
  shade_ = tray_icon_shade(portal_, toolkit_prefers_dark());
  if (GtkSettings* settings = gtk_settings_get_default()) {
    theme_name_changed_ =
        SignalConnection(settings, "notify::gtk-theme-name", G_CALLBACK(&ColorSchemeWatch::on_gtk_setting), this);
    dark_preference_changed_ = SignalConnection(settings, "notify::gtk-application-prefer-dark-theme",
                                                G_CALLBACK(&ColorSchemeWatch::on_gtk_setting), this);
  }
  // portal_setting_ then stays empty and portal_ is never set, so GTK's settings decide for the
  // object's whole life.
  if (!session_bus) return;
  // Portals before version 2 of the settings interface have only `Read`.
  BusValueSource source{.name = kDesktopPortalName,
                        .path = kPortalPath,
                        .interface = kSettingsInterface,
                        .methods = {"ReadOne", "Read"},
                        .parameters = g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey)};
  portal_setting_.emplace(session_bus, std::move(source),
                          std::vector<BusChangeSignal>{{kSettingsInterface, "SettingChanged", kAppearanceNamespace}},
                          [this](GVariant* value) { portal_value(value); });
}

// Members go in reverse order of declaration: portal_setting_, whose callback captures this, is
// destroyed first, while on_change_ and portal_ still exist.
ColorSchemeWatch::~ColorSchemeWatch() = default;

void ColorSchemeWatch::portal_value(GVariant* value) {
  // Stays empty for null and for other types. A value still wrapped in a variant matches neither
  // check, so it leaves portal_ alone.
  std::optional<int64_t> number;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) number = g_variant_get_uint32(value);
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) number = g_variant_get_int32(value);
  // No portal, or one that cannot tell: GTK's settings decide. A value of
  // another type, or a number we do not know, keeps the icon.
  if (!value) {
    portal_.reset();
  } else {
    if (!number) return;
    auto scheme = color_scheme_from_portal(*number);
    if (!scheme) return;
    portal_ = scheme;
  }
  update();
}

void ColorSchemeWatch::update() {
  const TrayIconShade shade = tray_icon_shade(portal_, toolkit_prefers_dark());
  if (shade == shade_) return;
  // Stored before the call, so that shade() gives the new value inside on_change_.
  shade_ = shade;
  if (on_change_) on_change_(shade);
}

void ColorSchemeWatch::on_gtk_setting(GObject*, GParamSpec*, gpointer self) {
  static_cast<ColorSchemeWatch*>(self)->update();
}

}  // namespace zelvo::shell::gtk
