#include "shell/gtk/desktop/tray_host_watch.h"

#include <utility>

namespace zelvo::shell::gtk {
namespace {

constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

}  // namespace

TrayHostWatch::TrayHostWatch(GDBusConnection* session_bus, std::function<void(bool)> on_change)
    : on_change_(std::move(on_change)) {
  if (!session_bus) return;
  BusValueSource source{.name = kStatusNotifierWatcherName,
                        .path = kWatcherPath,
                        .interface = kPropertiesInterface,
                        .methods = {"Get"},
                        .parameters = g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered")};
  // Watchers announce a new host by either signal.
  std::vector<BusChangeSignal> changes{{kPropertiesInterface, "PropertiesChanged", kWatcherInterface},
                                       {kWatcherInterface, "StatusNotifierHostRegistered", ""},
                                       {kWatcherInterface, "StatusNotifierHostUnregistered", ""}};
  // A watcher that is gone, or cannot answer, shows nothing that can be
  // relied on.
  property_.emplace(session_bus, std::move(source), changes, [this](GVariant* value) {
    set_present(value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value));
  });
}

TrayHostWatch::~TrayHostWatch() = default;

void TrayHostWatch::set_present(bool present) {
  if (host_present_.exchange(present) == present) return;
  if (on_change_) on_change_(present);
}

}  // namespace zelvo::shell::gtk
