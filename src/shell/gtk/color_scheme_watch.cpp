/*
 * Combines the portal's colour scheme with GTK's theme settings into one shade and reports it when
 * it changes. The portal's name appearing on the bus starts a read, whose reply comes back
 * asynchronously; a change signal brings the new value directly. Both end in portal_value, which
 * stores the scheme in portal_, while a vanished portal clears it. Every path then goes through
 * update, which recomputes the shade and compares it with shade_. Callbacks get a raw pointer to
 * the watch, so the destructor has to cancel and unsubscribe them.
 */
#include "shell/gtk/color_scheme_watch.h"

#include <utility>

namespace zelvo::shell::gtk {
namespace {

constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
// Applies to each call, so a fallback from ReadOne to Read gets five seconds of its own.
constexpr int kReadTimeoutMs = 5000;

// Either setting is enough: a dark theme name counts even when the preference is off. Without GTK
// settings the answer is light.
bool toolkit_prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean prefers_dark = FALSE;
  GCharPtr theme;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name", theme.out(), nullptr);
  return prefers_dark || (theme.get() && is_dark_theme_name(theme.get()));
}

// `Read` wraps the value in one variant more than `ReadOne`; some portals
// wrap it once more. Answers the innermost value, owned by the caller.
GVariant* unwrap(GVariant* value) {
  // The extra reference lets the loop release each layer in the same way while the caller keeps
  // its own. A uint32 passes straight through; a variant holding a uint32 takes one turn.
  GVariant* current = g_variant_ref(value);
  while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(current);
    g_variant_unref(current);
    current = inner;
  }
  return current;
}

}  // namespace

ColorSchemeWatch::ColorSchemeWatch(GDBusConnection* session_bus, std::function<void(TrayIconShade)> on_change)
    : bus_(GObjectPtr<GDBusConnection>::ref(session_bus)), on_change_(std::move(on_change)) {
  // Set directly, not through update, so the starting shade isn't reported to on_change; the owner
  // reads it from shade().
  shade_ = tray_icon_shade(portal_, toolkit_prefers_dark());
  if (GtkSettings* settings = gtk_settings_get_default()) {
    theme_name_changed_ =
        SignalConnection(settings, "notify::gtk-theme-name", G_CALLBACK(&ColorSchemeWatch::on_gtk_setting), this);
    dark_preference_changed_ = SignalConnection(settings, "notify::gtk-application-prefer-dark-theme",
                                                G_CALLBACK(&ColorSchemeWatch::on_gtk_setting), this);
  }
  if (!bus_) return;
  subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), kDesktopPortalName, kSettingsInterface,
                                                     "SettingChanged", kPortalPath, kAppearanceNamespace,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, &ColorSchemeWatch::on_setting_changed,
                                                     this, nullptr);
  // GDBus calls one of the two handlers soon after this even if nothing changes, which is why the
  // constructor starts no read itself. It comes after the subscription, so changes are already
  // followed when the first read goes out.
  name_watch_ = g_bus_watch_name_on_connection(bus_.get(), kDesktopPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               &ColorSchemeWatch::on_portal_appeared,
                                               &ColorSchemeWatch::on_portal_vanished, this, nullptr);
}

// The cancelled read still calls on_portal_read later, when this object is gone; that callback
// recognises the cancellation and leaves before using its pointer. The ids are 0 when there was no
// bus.
ColorSchemeWatch::~ColorSchemeWatch() {
  if (reads_) g_cancellable_cancel(reads_.get());
  if (name_watch_ != 0) g_bus_unwatch_name(name_watch_);
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void ColorSchemeWatch::read_portal(const char* method) {
  // Only the newest read may count. reading_one_ describes that one, and a cancelled read returns
  // before looking at it.
  if (reads_) g_cancellable_cancel(reads_.get());
  reads_ = GObjectPtr<GCancellable>(g_cancellable_new());
  reading_one_ = g_strcmp0(method, "ReadOne") == 0;
  // The expected reply type makes GDBus turn an answer of another shape into an error, so
  // on_portal_read can unpack "(v)" without checking.
  g_dbus_connection_call(bus_.get(), kDesktopPortalName, kPortalPath, kSettingsInterface, method,
                         g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kReadTimeoutMs, reads_.get(),
                         &ColorSchemeWatch::on_portal_read, this);
}

void ColorSchemeWatch::portal_value(GVariant* value) {
  GVariant* inner = unwrap(value);
  // Wide enough for both types without changing the value: a uint32 of 4294967295 stays that
  // number instead of becoming -1.
  std::optional<int64_t> number;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) number = g_variant_get_uint32(inner);
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_INT32)) number = g_variant_get_int32(inner);
  g_variant_unref(inner);
  // A value of another type, or a number we do not know, keeps the icon.
  if (!number) return;
  auto scheme = color_scheme_from_portal(*number);
  if (!scheme) return;
  portal_ = scheme;
  update();
}

void ColorSchemeWatch::update() {
  const TrayIconShade shade = tray_icon_shade(portal_, toolkit_prefers_dark());
  if (shade == shade_) return;
  // Stored before the callback, so that shade() already gives the new value inside it.
  shade_ = shade;
  if (on_change_) on_change_(shade);
}

void ColorSchemeWatch::on_portal_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  auto* watch = static_cast<ColorSchemeWatch*>(self);
  watch->portal_owned_ = true;
  watch->read_portal("ReadOne");
}

void ColorSchemeWatch::on_portal_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* watch = static_cast<ColorSchemeWatch*>(self);
  watch->portal_owned_ = false;
  // Cancelled before portal_ is cleared, so that a late reply cannot bring back the setting of a
  // portal that has left.
  if (watch->reads_) g_cancellable_cancel(watch->reads_.get());
  watch->portal_.reset();
  watch->update();
}

void ColorSchemeWatch::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                          GVariant* parameters, gpointer self) {
  auto* watch = static_cast<ColorSchemeWatch*>(self);
  // g_variant_get requires a matching type, so a signal with other arguments is dropped first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The two strings are borrowed from parameters and not freed; value is a new reference, released
  // below whether or not the key matches.
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  // The subscription filters on the namespace alone, so other keys of the same namespace arrive
  // here too.
  if (g_strcmp0(space, kAppearanceNamespace) == 0 && g_strcmp0(key, kColorSchemeKey) == 0) {
    watch->portal_value(value);
  }
  g_variant_unref(value);
}

void ColorSchemeWatch::on_portal_read(GObject* bus, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
  // Must come before any use of self, which may already be destroyed when the destructor did the
  // cancelling.
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* watch = static_cast<ColorSchemeWatch*>(self);
  if (!reply) {
    // Portals before version 2 of the interface have only `Read`. A portal
    // without the Settings interface refuses that too: reading it again
    // would only spin, so the GTK settings decide alone.
    if (watch->reading_one_ && g_dbus_error_is_remote_error(error.get())) {
      GCharPtr name(g_dbus_error_get_remote_error(error.get()));
      // Other remote errors don't lead to a second read, nor does a portal whose name has left the
      // bus: its next appearance starts again with ReadOne.
      if (g_strcmp0(name.get(), "org.freedesktop.DBus.Error.UnknownMethod") == 0 && watch->portal_owned_) {
        watch->read_portal("Read");
      }
    }
    // A failed read, such as one that timed out, leaves portal_ and the shade as they were; a
    // later change signal can still set them.
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  watch->portal_value(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void ColorSchemeWatch::on_gtk_setting(GObject*, GParamSpec*, gpointer self) {
  static_cast<ColorSchemeWatch*>(self)->update();
}

}  // namespace zelvo::shell::gtk
