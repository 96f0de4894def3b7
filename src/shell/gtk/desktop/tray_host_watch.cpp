/*
 * Joins two views of the session bus into one answer: whether a panel is there to draw tray icons.
 * One view is the watcher's own property; the other is the set of host names that have an owner,
 * filled by a single listing and kept current by NameOwnerChanged. A change to either ends in
 * update(), which combines them and calls the hook only when the answer flips. The state behind
 * the answer is plain and belongs to the main loop's thread; the answer itself is atomic, for
 * readers on other threads.
 */
#include "shell/gtk/desktop/tray_host_watch.h"

#include <string_view>
#include <utility>

namespace zelvo::shell::gtk {
namespace {

constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// The namespace that host names lie in, as the bus matches arg0 namespaces.
constexpr const char* kHostNamespace = "org.kde";
constexpr int kListTimeoutMs = 5000;

// The bus matches a namespace by whole dot-separated parts, so the rule cannot express this prefix
// and lets in all of org.kde. "org.kde.StatusNotifierWatcher", for one, passes the rule and is
// dropped here.
bool is_host_name(std::string_view name) { return name.starts_with(kStatusNotifierHostPrefix); }

}  // namespace

TrayHostWatch::TrayHostWatch(GDBusConnection* session_bus, std::function<void(bool)> on_change)
    : on_change_(std::move(on_change)) {
  if (!session_bus) return;
  // Hosts' names coming and going; the names already there are listed once.
  // The subscription comes first, so that no change falls between the two.
  name_owner_changes_ = BusSignalSubscription(
      session_bus,
      {.sender = kBusName,
       .interface = "org.freedesktop.DBus",
       .member = "NameOwnerChanged",
       .path = kBusPath,
       .arg0 = kHostNamespace,
       .arg0_namespace = true},
      [this](const char*, GVariant* parameters) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
        const char* name = nullptr;
        const char* new_owner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &new_owner);
        // An empty new owner means that the name has left the bus.
        host_name_changed(name, new_owner[0] != '\0');
      });
  listing_ = GObjectPtr<GCancellable>(g_cancellable_new());
  g_dbus_connection_call(session_bus, kBusName, kBusPath, "org.freedesktop.DBus", "ListNames", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kListTimeoutMs, listing_.get(),
                         &TrayHostWatch::on_names_listed, this);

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
    watcher_says_registered_ =
        value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    // A new watcher learns of its hosts afresh.
    if (!property_ || !property_->peer_present()) named_host_seen_ = !host_names_.empty();
    update();
  });
}

TrayHostWatch::~TrayHostWatch() {
  if (listing_) g_cancellable_cancel(listing_.get());
}

void TrayHostWatch::on_names_listed(GObject* bus, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  // Cancelled: the watch is gone.
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // Only past the check above may `self` be used: the destructor cancels the listing, but this
  // callback still runs afterwards, with a dangling pointer.
  auto* watch = static_cast<TrayHostWatch*>(self);
  watch->listing_.reset();
  if (!reply) return;
  VariantPtr names(g_variant_get_child_value(reply.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, names.get());
  const char* name = nullptr;
  while (g_variant_iter_next(&iter, "&s", &name)) {
    if (is_host_name(name)) watch->host_name_changed(name, true);
  }
}

void TrayHostWatch::host_name_changed(const std::string& name, bool owned) {
  if (!is_host_name(name)) return;
  if (!owned) {
    host_names_.erase(name);
  } else if (host_names_.size() < kMaxHostNames) {
    // A set, so a name both listed and announced counts once. Beyond the cap a name is left out,
    // and its later erase finds nothing.
    host_names_.insert(name);
  }
  if (!host_names_.empty()) named_host_seen_ = true;
  update();
}

void TrayHostWatch::update() {
  // The watcher's yes is necessary but not always enough. While no named host has been seen it
  // stands alone; once StatusNotifierHost-1234 has been seen and has left, the set is empty and
  // the answer is no, although the property may still read true.
  const bool present = watcher_says_registered_ && (!named_host_seen_ || !host_names_.empty());
  if (host_present_.exchange(present) == present) return;
  if (on_change_) on_change_(present);
}

}  // namespace zelvo::shell::gtk
