#pragma once

// Whether a StatusNotifier host shows tray icons on this desktop.
//
// Tray icons go to the `org.kde.StatusNotifierWatcher` on the session bus,
// and a host (the panel that draws them) registers with that watcher. A
// watcher can run with no host at all, so the watcher's presence alone says
// nothing; its `IsStatusNotifierHostRegistered` property does. The property
// is read when the watcher appears and again whenever the watcher says that
// something changed: `PropertiesChanged`, or its own
// `StatusNotifierHostRegistered` / `StatusNotifierHostUnregistered` signals
// (watchers announce a new host by either). When the watcher leaves the bus
// there is no host.

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <optional>

#include "shell/gtk/glib/bus_value_watch.h"

namespace zelvo::shell::gtk {

inline constexpr const char* kStatusNotifierWatcherName = "org.kde.StatusNotifierWatcher";

class TrayHostWatch {
 public:
  // Watches on the session bus from the calling (main) thread's loop;
  // `on_change` runs there with every change of the answer. A null bus means
  // no host, ever.
  explicit TrayHostWatch(GDBusConnection* session_bus, std::function<void(bool host_present)> on_change = {});
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  // From any thread.
  bool host_present() const { return host_present_.load(); }

 private:
  void set_present(bool present);

  std::function<void(bool)> on_change_;
  std::atomic<bool> host_present_{false};
  std::optional<BusValueWatch> property_;
};

}  // namespace zelvo::shell::gtk
