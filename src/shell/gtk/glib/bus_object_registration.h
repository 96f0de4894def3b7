#pragma once

// An object exported on a D-Bus connection (g_dbus_connection_register_object)
// that is taken off the bus with its owner. Main thread.

#include <gio/gio.h>

#include <utility>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

class BusObjectRegistration {
 public:
  BusObjectRegistration() = default;
  // Takes over a registration made on `bus`; an id of 0 (a failed
  // registration) holds nothing.
  BusObjectRegistration(GDBusConnection* bus, guint id)
      : bus_(id != 0 ? GObjectPtr<GDBusConnection>::ref(bus) : GObjectPtr<GDBusConnection>()), id_(id) {}
  ~BusObjectRegistration() { reset(); }
  BusObjectRegistration(const BusObjectRegistration&) = delete;
  BusObjectRegistration& operator=(const BusObjectRegistration&) = delete;
  BusObjectRegistration(BusObjectRegistration&& other) noexcept
      : bus_(std::move(other.bus_)), id_(std::exchange(other.id_, 0)) {}
  BusObjectRegistration& operator=(BusObjectRegistration&& other) noexcept {
    if (this != &other) {
      reset();
      bus_ = std::move(other.bus_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  explicit operator bool() const { return id_ != 0; }

  void reset() {
    if (id_ != 0) g_dbus_connection_unregister_object(bus_.get(), std::exchange(id_, 0));
    bus_.reset();
  }

 private:
  GObjectPtr<GDBusConnection> bus_;
  guint id_ = 0;
};

}  // namespace zelvo::shell::gtk
