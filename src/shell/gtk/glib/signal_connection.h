#pragma once

// A GObject signal connection that disconnects itself when it goes away.
// The instance is watched weakly: if it is finalized first, the connection
// simply forgets it.

#include <glib-object.h>

#include <utility>

namespace zelvo::shell::gtk {

class SignalConnection {
 public:
  SignalConnection() = default;

  // Connects `callback` to `signal` of `instance` (g_signal_connect_data with
  // the given flags) and keeps the connection.
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data,
                   GConnectFlags flags = GConnectFlags(0))
      : instance_(instance), id_(g_signal_connect_data(instance, signal, callback, data, nullptr, flags)) {
    watch();
  }

  // Takes over a connection made elsewhere.
  SignalConnection(gpointer instance, gulong handler_id) : instance_(instance), id_(handler_id) { watch(); }

  ~SignalConnection() { disconnect(); }

  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

  SignalConnection(SignalConnection&& other) noexcept { take(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      take(other);
    }
    return *this;
  }

  bool connected() const { return instance_ != nullptr && id_ != 0; }

  void disconnect() {
    if (instance_) {
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
      if (id_ != 0 && g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  void watch() {
    if (instance_) g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  void take(SignalConnection& other) {
    if (other.instance_) g_object_remove_weak_pointer(G_OBJECT(other.instance_), &other.instance_);
    instance_ = std::exchange(other.instance_, nullptr);
    id_ = std::exchange(other.id_, 0);
    watch();
  }

  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace zelvo::shell::gtk
