#pragma once

// A subscription to D-Bus signals that ends with its owner. `sender`,
// `interface`, `member`, `path` and `arg0` narrow what is delivered (null:
// any); the bus daemon and GDBus both match them, so a signal whose first
// argument is not the string `arg0` (or, with `arg0_namespace`, a bus name
// or interface name in that namespace: "org.kde" takes "org.kde.X") or that
// has no body at all never reaches the callback. The callback gets the signal's parameters exactly as
// the peer sent them: check their type before reading them. Main thread.

#include <gio/gio.h>

#include <functional>
#include <utility>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

struct BusSignalMatch {
  const char* sender = nullptr;
  const char* interface = nullptr;
  const char* member = nullptr;
  const char* path = nullptr;
  const char* arg0 = nullptr;
  bool arg0_namespace = false;
};

class BusSignalSubscription {
 public:
  // The member and the parameters of each signal delivered.
  using Callback = std::function<void(const char* member, GVariant* parameters)>;

  BusSignalSubscription() = default;
  BusSignalSubscription(GDBusConnection* bus, const BusSignalMatch& match, Callback callback)
      : bus_(GObjectPtr<GDBusConnection>::ref(bus)) {
    if (!bus_) return;
    const GDBusSignalFlags flags =
        match.arg0_namespace ? G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE : G_DBUS_SIGNAL_FLAGS_NONE;
    id_ = g_dbus_connection_signal_subscribe(bus, match.sender, match.interface, match.member, match.path,
                                             match.arg0, flags, &BusSignalSubscription::deliver,
                                             new Callback(std::move(callback)), &BusSignalSubscription::free_callback);
  }
  ~BusSignalSubscription() { reset(); }
  BusSignalSubscription(const BusSignalSubscription&) = delete;
  BusSignalSubscription& operator=(const BusSignalSubscription&) = delete;
  BusSignalSubscription(BusSignalSubscription&& other) noexcept
      : bus_(std::move(other.bus_)), id_(std::exchange(other.id_, 0)) {}
  BusSignalSubscription& operator=(BusSignalSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      bus_ = std::move(other.bus_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  void reset() {
    if (id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), std::exchange(id_, 0));
    bus_.reset();
  }

 private:
  static void deliver(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                      GVariant* parameters, gpointer data) {
    (*static_cast<Callback*>(data))(member, parameters);
  }
  static void free_callback(gpointer data) { delete static_cast<Callback*>(data); }

  GObjectPtr<GDBusConnection> bus_;
  guint id_ = 0;
};

}  // namespace zelvo::shell::gtk
