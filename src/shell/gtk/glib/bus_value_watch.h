#pragma once

// Follows one value that a peer holds on a D-Bus connection: the value is
// read when the peer's well-known name gets an owner, read again whenever the
// peer signals a change, and forgotten when the name loses its owner.
//
// A read is a method call to the peer (a property `Get`, a settings `Read`).
// When the peer answers that it does not know the method, the next method of
// the list is tried; when it knows none of them, the watch waits for the
// next change signal or the next owner instead of asking again. At most one
// read is on its way at a time, and reads start at least kReadSpacing apart:
// change signals that come meanwhile are folded into one more read after
// that, so a peer that floods signals (or comes and goes on the bus) is
// asked a few times a second at most. A read that fails is not repeated
// until the next change.
//
// The watcher reports the reply's single value, unwrapped from the (at most
// two) variants around it, or null when there is none: no owner, an error,
// no known method, or a reply that is not one such value. What the value means, and its type, the
// watcher's user checks. Main thread.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shell/gtk/glib/bus_name_watch.h"
#include "shell/gtk/glib/bus_signal_subscription.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/source.h"

namespace zelvo::shell::gtk {

struct BusValueSource {
  std::string name;       // the peer's well-known name
  std::string path;       // its object
  std::string interface;  // of the methods
  // Tried in this order while the peer answers UnknownMethod.
  std::vector<std::string> methods;
  // The methods' parameters (one tuple for all of them), taken over by the
  // watch if floating.
  GVariant* parameters = nullptr;
};

// A signal of the peer after which the value is read again. An `arg0`
// narrows it to signals whose first argument is that string.
struct BusChangeSignal {
  std::string interface;
  std::string member;
  std::string arg0;
};

class BusValueWatch {
 public:
  using Callback = std::function<void(GVariant* value)>;

  // The least time between the starts of two reads.
  static constexpr std::chrono::milliseconds kReadSpacing{250};

  // A null bus watches nothing and never calls back.
  BusValueWatch(GDBusConnection* bus, BusValueSource source, const std::vector<BusChangeSignal>& changes,
                Callback on_value);
  ~BusValueWatch();
  BusValueWatch(const BusValueWatch&) = delete;
  BusValueWatch& operator=(const BusValueWatch&) = delete;

  // Whether the name has an owner now.
  bool peer_present() const { return present_; }

 private:
  void read();
  void start_call();
  void read_later();
  void deliver(GVariant* value);
  static void on_reply(GObject* bus, GAsyncResult* result, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  BusValueSource source_;
  VariantPtr parameters_;
  Callback on_value_;
  bool present_ = false;
  bool reading_ = false;
  bool read_again_ = false;
  std::size_t method_ = 0;
  std::chrono::steady_clock::time_point last_start_{};
  OneShotTimer spacing_;
  GObjectPtr<GCancellable> call_;
  std::vector<BusSignalSubscription> subscriptions_;
  BusNameWatch name_watch_;
};

}  // namespace zelvo::shell::gtk
