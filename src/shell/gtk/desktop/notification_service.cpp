#include "shell/gtk/desktop/notification_service.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/gtk/glib/bus_signal_subscription.h"
#include "shell/gtk/glib/handle.h"
#include "shell/invoke/command_timing.h"

namespace zelvo::shell::gtk {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kTimeoutText = "the notification service did not answer in time";

using Clock = std::chrono::steady_clock;

// Notifications a daemon never reports closed must not pile up: only the
// latest ones stay clickable.
constexpr size_t kMaxClickable = 64;

}  // namespace

struct DbusNotificationService::Shared {
  GObjectPtr<GDBusConnection> bus;
  std::string app_name;
  std::chrono::milliseconds reply_timeout;
  NotificationOrigin origin;
  // How the daemon shows a body; unknown until its first successful answer
  // to GetCapabilities, then kept for the process.
  std::optional<BodyFormat> body_format = std::nullopt;
  // What a click on a shown notification does, by the daemon's id, until the
  // daemon says it is closed. The daemon's signals are listened to from the
  // first notification that has a click action.
  std::map<guint32, std::function<void()>> clicks = {};
  std::optional<BusSignalSubscription> daemon_signals = std::nullopt;
};

namespace {

using Shared = DbusNotificationService::Shared;

// One notification on its way: it carries everything the asynchronous
// callbacks need, so nothing refers back to the service object.
struct PendingNotification {
  std::shared_ptr<Shared> shared;
  Notification notification;
  std::function<void(Status)> done;
  Clock::time_point deadline;

  // What is left of the overall bound, in whole milliseconds, for the next
  // D-Bus call; zero when the bound is used up.
  int remaining_ms() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }
};

void on_daemon_signal(Shared& shared, std::string_view signal, GVariant* parameters) {
  if (signal == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    auto found = shared.clicks.find(id);
    if (found == shared.clicks.end() || std::string_view(key) != kDefaultNotificationAction) return;
    // The action may show another notification, which changes the map.
    auto click = found->second;
    if (click) click();
  } else if (signal == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    shared.clicks.erase(id);
  }
}

void listen_for_clicks(const std::shared_ptr<Shared>& shared) {
  if (shared->daemon_signals) return;
  std::weak_ptr<Shared> weak = shared;
  shared->daemon_signals.emplace(shared->bus.get(),
                                 BusSignalMatch{.sender = kBusName, .interface = kInterface, .path = kObjectPath},
                                 [weak](const char* member, GVariant* parameters) {
                                   if (auto alive = weak.lock()) on_daemon_signal(*alive, member, parameters);
                                 });
}

void finish(std::unique_ptr<PendingNotification> pending, Status status) {
  auto done = std::move(pending->done);
  pending.reset();
  if (done) done(std::move(status));
}

// Turns a failed call's GError into the text the caller passes on. GDBus's
// own timeout reads "Timeout was reached"; a clearer text says whose it was.
Error call_error(const GErrorPtr& error) {
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return make_error(kTimeoutText);
  return make_error(error ? error.message() : "the notification service failed");
}

// The Notify call's parameters, (susssasa{sv}i).
VariantPtr notify_parameters(const NotificationArguments& arguments) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& action : arguments.actions) g_variant_builder_add(&actions, "s", action.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  for (const auto& [name, value] : arguments.hints) {
    g_variant_builder_add(&hints, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
  }
  return VariantPtr::sink(g_variant_new("(susssasa{sv}i)", arguments.app_name.c_str(), arguments.replaces_id,
                                        arguments.app_icon.c_str(), arguments.summary.c_str(),
                                        arguments.body.c_str(), &actions, &hints, arguments.expire_timeout));
}

void on_notify_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotification> pending(static_cast<PendingNotification*>(data));
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!reply) {
    finish(std::move(pending), call_error(error));
    return;
  }
  if (pending->notification.on_click) {
    guint32 id = 0;
    g_variant_get(reply.get(), "(u)", &id);
    auto& clicks = pending->shared->clicks;
    clicks[id] = std::move(pending->notification.on_click);
    // Ids grow: the smallest is the oldest.
    while (clicks.size() > kMaxClickable) clicks.erase(clicks.begin());
  }
  finish(std::move(pending), {});
}

void send_notify(std::unique_ptr<PendingNotification> pending) {
  int timeout = pending->remaining_ms();
  if (timeout == 0) {
    finish(std::move(pending), make_error(kTimeoutText));
    return;
  }
  const Shared& shared = *pending->shared;
  const Notification& notification = pending->notification;
  const Clickable clickable = notification.on_click ? Clickable::Yes : Clickable::No;
  if (clickable == Clickable::Yes) listen_for_clicks(pending->shared);
  VariantPtr parameters = notify_parameters(
      notification_arguments({notification.title, notification.body}, clickable,
                             shared.body_format.value_or(BodyFormat::PlainText), shared.app_name, shared.origin));
  GDBusConnection* bus = shared.bus.get();
  StageTimer timer(CommandStage::Emission);
  g_dbus_connection_call(bus, kBusName, kObjectPath, kInterface, "Notify", parameters.get(), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, timeout, nullptr, on_notify_reply, pending.release());
}

void on_capabilities_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotification> pending(static_cast<PendingNotification*>(data));
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!reply) {
    // Without an answer to the capabilities query, Notify would meet the
    // same fault (no daemon, a hanging one): report it now. The capabilities
    // stay unknown, so the next notification asks again.
    finish(std::move(pending), call_error(error));
    return;
  }
  // The reply's type was checked by the call ("(as)"); its length is the
  // daemon's. A real daemon lists a dozen capabilities: looking at the first
  // few hundred bounds the work a runaway list can cause.
  constexpr gsize kMaxCapabilities = 256;
  VariantPtr list(g_variant_get_child_value(reply.get(), 0));
  std::vector<std::string> capabilities;
  const gsize count = std::min<gsize>(g_variant_n_children(list.get()), kMaxCapabilities);
  capabilities.reserve(count);
  for (gsize i = 0; i < count; ++i) {
    const gchar* capability = nullptr;
    g_variant_get_child(list.get(), i, "&s", &capability);
    capabilities.emplace_back(capability);
  }
  pending->shared->body_format = body_format_from_capabilities(capabilities);
  send_notify(std::move(pending));
}

}  // namespace

DbusNotificationService::DbusNotificationService(GDBusConnection* session_bus, std::string app_name,
                                                 std::chrono::milliseconds reply_timeout, NotificationOrigin origin)
    : shared_(std::make_shared<Shared>(Shared{.bus = GObjectPtr<GDBusConnection>::ref(session_bus),
                                              .app_name = std::move(app_name),
                                              .reply_timeout = reply_timeout,
                                              .origin = std::move(origin)})) {}

DbusNotificationService::~DbusNotificationService() {
  // Replies still on their way finish without the service; clicks end here.
  shared_->daemon_signals.reset();
  shared_->clicks.clear();
}

void DbusNotificationService::show(Notification notification, std::function<void(Status)> done) {
  if (!shared_->bus) {
    if (done) done(make_error("no D-Bus session bus: the desktop's notification service cannot be reached"));
    return;
  }
  auto pending = std::make_unique<PendingNotification>(
      PendingNotification{shared_, std::move(notification), std::move(done), Clock::now() + shared_->reply_timeout});
  if (shared_->body_format.has_value()) {
    send_notify(std::move(pending));
    return;
  }
  // Read before release(): the order in which arguments are evaluated is unspecified.
  const int timeout = pending->remaining_ms();
  StageTimer timer(CommandStage::Emission);
  g_dbus_connection_call(shared_->bus.get(), kBusName, kObjectPath, kInterface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, timeout, nullptr, on_capabilities_reply,
                         pending.release());
}

}  // namespace zelvo::shell::gtk
