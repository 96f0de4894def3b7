#pragma once

// Follows who owns a well-known name on a D-Bus connection: `appeared` runs
// when the name gets an owner (at once, from the loop, when it has one
// already), `vanished` when it has none (also at once when nobody owns it).
// The watch ends with its owner; no callback runs after that. Main thread.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zelvo::shell::gtk {

class BusNameWatch {
 public:
  using Appeared = std::function<void(const std::string& owner)>;
  using Vanished = std::function<void()>;

  BusNameWatch() = default;
  BusNameWatch(GDBusConnection* bus, const char* name, Appeared appeared, Vanished vanished) {
    if (!bus) return;
    auto* callbacks = new Callbacks{std::move(appeared), std::move(vanished)};
    id_ = g_bus_watch_name_on_connection(bus, name, G_BUS_NAME_WATCHER_FLAGS_NONE, &BusNameWatch::on_appeared,
                                         &BusNameWatch::on_vanished, callbacks, &BusNameWatch::free_callbacks);
  }
  ~BusNameWatch() { reset(); }
  BusNameWatch(const BusNameWatch&) = delete;
  BusNameWatch& operator=(const BusNameWatch&) = delete;
  BusNameWatch(BusNameWatch&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  BusNameWatch& operator=(BusNameWatch&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  void reset() {
    if (id_ != 0) g_bus_unwatch_name(std::exchange(id_, 0));
  }

 private:
  struct Callbacks {
    Appeared appeared;
    Vanished vanished;
  };
  static void on_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    auto* callbacks = static_cast<Callbacks*>(data);
    if (callbacks->appeared) callbacks->appeared(owner ? owner : "");
  }
  static void on_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* callbacks = static_cast<Callbacks*>(data);
    if (callbacks->vanished) callbacks->vanished();
  }
  static void free_callbacks(gpointer data) { delete static_cast<Callbacks*>(data); }

  guint id_ = 0;
};

}  // namespace zelvo::shell::gtk
