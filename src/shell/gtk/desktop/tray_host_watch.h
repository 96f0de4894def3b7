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
//
// The property is not the whole truth: KDE's watcher (in kded5) goes on
// saying that a host is registered after plasmashell, the host, has ended.
// Hosts that run apart from the watcher own a bus name of their own,
// `org.kde.StatusNotifierHost-<pid>`, so those names are followed too: once
// such a host has been seen with the watcher, the watcher's word counts only
// while one of them is still on the bus. A watcher that is its own host
// (GNOME's AppIndicator extension, Xfce's panel) owns no such name and is
// taken at its word; it leaves the bus with its host.

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "shell/gtk/glib/bus_signal_subscription.h"
#include "shell/gtk/glib/bus_value_watch.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

inline constexpr const char* kStatusNotifierWatcherName = "org.kde.StatusNotifierWatcher";
// The prefix of the names that hosts own: "org.kde.StatusNotifierHost-1234".
inline constexpr const char* kStatusNotifierHostPrefix = "org.kde.StatusNotifierHost-";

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
  // At most this many host names are followed; more than that on one bus is
  // no desktop's doing, and the host counts as present while any is.
  static constexpr std::size_t kMaxHostNames = 32;

  void host_name_changed(const std::string& name, bool owned);
  static void on_names_listed(GObject* bus, GAsyncResult* result, gpointer self);
  void update();

  std::function<void(bool)> on_change_;
  std::atomic<bool> host_present_{false};
  bool watcher_says_registered_ = false;
  std::set<std::string> host_names_;
  // A host with a name of its own has been seen since the watcher appeared.
  bool named_host_seen_ = false;
  GObjectPtr<GCancellable> listing_;
  BusSignalSubscription name_owner_changes_;
  std::optional<BusValueWatch> property_;
};

}  // namespace zelvo::shell::gtk
