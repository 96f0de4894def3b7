#pragma once

// Follows the desktop's appearance for the tray icon's shade
// (shell/tray_icon_style.h): the desktop portal's `color-scheme` setting,
// read when the portal appears on the session bus and followed through its
// `SettingChanged` signal, and GTK's theme settings (the dark preference and
// the theme's name) for when the portal is absent or has no preference.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/signal_connection.h"
#include "shell/tray_icon_style.h"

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
  void read_portal(const char* method);
  void portal_value(GVariant* value);
  void update();
  static void on_portal_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);
  static void on_portal_vanished(GDBusConnection* bus, const gchar* name, gpointer self);
  static void on_setting_changed(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* signal, GVariant* parameters, gpointer self);
  static void on_portal_read(GObject* bus, GAsyncResult* result, gpointer self);
  static void on_gtk_setting(GObject* settings, GParamSpec* property, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  std::function<void(TrayIconShade)> on_change_;
  std::optional<ColorScheme> portal_;
  bool portal_owned_ = false;
  // Whether the read under way uses `ReadOne`, the only one that may fall back.
  bool reading_one_ = false;
  TrayIconShade shade_ = TrayIconShade::Dark;
  guint name_watch_ = 0;
  guint subscription_ = 0;
  GObjectPtr<GCancellable> reads_;
  SignalConnection theme_name_changed_;
  SignalConnection dark_preference_changed_;
};

}  // namespace zelvo::shell::gtk
