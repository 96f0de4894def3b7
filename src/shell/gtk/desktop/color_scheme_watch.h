#pragma once

// Follows the desktop's appearance for the tray icon's shade
// (shell/desktop/tray_icon_style.h): the desktop portal's `color-scheme`
// setting, read when the portal appears on the session bus and again after
// its `SettingChanged` signal, and GTK's theme settings (the dark preference
// and the theme's name) for when the portal is absent or has no preference.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "shell/gtk/glib/bus_value_watch.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/desktop/tray_icon_style.h"

namespace zelvo::shell::gtk {

inline constexpr const char* kDesktopPortalName = "org.freedesktop.portal.Desktop";

class ColorSchemeWatch {
 public:
  // Main thread. `on_change` runs there whenever the shade changes. A null
  // bus leaves only GTK's settings.
  ColorSchemeWatch(GDBusConnection* session_bus, std::function<void(TrayIconShade)> on_change);
  ~ColorSchemeWatch();
  ColorSchemeWatch(const ColorSchemeWatch&) = delete;
  ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

  TrayIconShade shade() const { return shade_; }

 private:
  void portal_value(GVariant* value);
  void update();
  static void on_gtk_setting(GObject* settings, GParamSpec* property, gpointer self);

  std::function<void(TrayIconShade)> on_change_;
  std::optional<ColorScheme> portal_;
  TrayIconShade shade_ = TrayIconShade::Dark;
  SignalConnection theme_name_changed_;
  SignalConnection dark_preference_changed_;
  std::optional<BusValueWatch> portal_setting_;
};

}  // namespace zelvo::shell::gtk
