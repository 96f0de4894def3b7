#include "shell/gtk/desktop/tray_host_watch.h"

#include <utility>

namespace zelvo::shell::gtk {
namespace {

constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr int kReadTimeoutMs = 5000;

}  // namespace

TrayHostWatch::TrayHostWatch(GDBusConnection* session_bus, std::function<void(bool)> on_change)
    : bus_(GObjectPtr<GDBusConnection>::ref(session_bus)), on_change_(std::move(on_change)) {
  if (!bus_) return;
  subscribe(kPropertiesInterface, "PropertiesChanged");
  subscribe(kWatcherInterface, "StatusNotifierHostRegistered");
  subscribe(kWatcherInterface, "StatusNotifierHostUnregistered");
  name_watch_ = g_bus_watch_name_on_connection(bus_.get(), kStatusNotifierWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               &TrayHostWatch::on_watcher_appeared,
                                               &TrayHostWatch::on_watcher_vanished, this, nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  if (reads_) g_cancellable_cancel(reads_.get());
  if (name_watch_ != 0) g_bus_unwatch_name(name_watch_);
  for (int i = 0; i < subscription_count_; ++i) g_dbus_connection_signal_unsubscribe(bus_.get(), subscriptions_[i]);
}

void TrayHostWatch::subscribe(const char* interface, const char* signal) {
  // The sender is the well-known name: GDBus matches it to whoever owns it.
  subscriptions_[subscription_count_++] = g_dbus_connection_signal_subscribe(
      bus_.get(), kStatusNotifierWatcherName, interface, signal, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &TrayHostWatch::on_watcher_signal, this, nullptr);
}

void TrayHostWatch::read_property() {
  // Only the newest read counts: an older answer still on its way is dropped.
  if (reads_) g_cancellable_cancel(reads_.get());
  reads_ = GObjectPtr<GCancellable>(g_cancellable_new());
  g_dbus_connection_call(bus_.get(), kStatusNotifierWatcherName, kWatcherPath, kPropertiesInterface, "Get",
                         g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kReadTimeoutMs, reads_.get(),
                         &TrayHostWatch::on_property_read, this);
}

void TrayHostWatch::set_present(bool present) {
  if (host_present_.exchange(present) == present) return;
  if (on_change_) on_change_(present);
}

void TrayHostWatch::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  auto* watch = static_cast<TrayHostWatch*>(self);
  watch->watcher_owned_ = true;
  watch->read_property();
}

void TrayHostWatch::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* watch = static_cast<TrayHostWatch*>(self);
  watch->watcher_owned_ = false;
  if (watch->reads_) g_cancellable_cancel(watch->reads_.get());
  watch->set_present(false);
}

void TrayHostWatch::on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                      const gchar*, GVariant* parameters, gpointer self) {
  auto* watch = static_cast<TrayHostWatch*>(self);
  if (!watch->watcher_owned_) return;
  if (g_strcmp0(interface, kPropertiesInterface) == 0) {
    const gchar* changed_interface = nullptr;
    g_variant_get_child(parameters, 0, "&s", &changed_interface);
    if (g_strcmp0(changed_interface, kWatcherInterface) != 0) return;
  }
  watch->read_property();
}

void TrayHostWatch::on_property_read(GObject* bus, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
  // A cancelled read belongs to a watch that moved on, or is gone.
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* watch = static_cast<TrayHostWatch*>(self);
  bool present = false;
  if (reply) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    present = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
  }
  // A watcher that cannot answer shows nothing that can be relied on.
  watch->set_present(present);
}

}  // namespace zelvo::shell::gtk
