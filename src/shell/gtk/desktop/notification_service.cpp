#include "shell/gtk/desktop/notification_service.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "shell/invoke/command_timing.h"

namespace zelvo::shell::gtk {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kTimeoutText = "the notification service did not answer in time";

using Clock = std::chrono::steady_clock;

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// D-Bus strings must be valid UTF-8 without NUL bytes; g_utf8_make_valid
// replaces every offending byte with U+FFFD, so the rest of the text still
// reaches the user unchanged.
std::string valid_utf8(std::string_view text) {
  GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return valid.str();
}

std::string escaped_markup(const std::string& text) {
  GCharPtr escaped(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return escaped.str();
}

}  // namespace

struct DbusNotificationService::Shared {
  GObjectPtr<GDBusConnection> bus;
  std::string app_name;
  std::chrono::milliseconds reply_timeout;
  NotificationOrigin origin;
  // Whether the daemon renders markup in the body; unknown until its first
  // successful answer to GetCapabilities, then kept for the process.
  std::optional<bool> body_markup;
  // What a click on a shown notification does, by the daemon's id, until the
  // daemon says it is closed. The daemon's signals are listened to from the
  // first notification that has a click action.
  std::map<guint32, std::function<void()>> clicks = {};
  guint action_subscription = 0;
  guint closed_subscription = 0;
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

// Notifications a daemon never reports closed must not pile up: only the
// latest ones stay clickable.
constexpr size_t kMaxClickable = 64;
constexpr const char* kDefaultAction = "default";
// Shown only by daemons that list the default action as a button.
constexpr const char* kDefaultActionLabel = "Mostrar";

void on_daemon_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                      GVariant* parameters, gpointer data) {
  auto shared = static_cast<std::weak_ptr<Shared>*>(data)->lock();
  if (!shared) return;
  if (std::string_view(signal) == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    auto found = shared->clicks.find(id);
    if (found == shared->clicks.end() || std::string_view(key) != kDefaultAction) return;
    // The action may show another notification, which changes the map.
    auto click = found->second;
    if (click) click();
  } else if (std::string_view(signal) == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    shared->clicks.erase(id);
  }
}

void free_weak_shared(gpointer data) { delete static_cast<std::weak_ptr<Shared>*>(data); }

guint subscribe(const std::shared_ptr<Shared>& shared, const char* signal) {
  return g_dbus_connection_signal_subscribe(shared->bus.get(), kBusName, kInterface, signal, kObjectPath, nullptr,
                                            G_DBUS_SIGNAL_FLAGS_NONE, on_daemon_signal,
                                            new std::weak_ptr<Shared>(shared), free_weak_shared);
}

void listen_for_clicks(const std::shared_ptr<Shared>& shared) {
  if (shared->action_subscription != 0) return;
  shared->action_subscription = subscribe(shared, "ActionInvoked");
  shared->closed_subscription = subscribe(shared, "NotificationClosed");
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
  std::string summary = valid_utf8(pending->notification.title);
  std::string body = valid_utf8(pending->notification.body);
  // A daemon that renders markup would show "<b>x</b>" as bold x, or drop a
  // text with a stray "&"; escaping keeps the page's text as it was written.
  if (shared.body_markup.value_or(false)) body = escaped_markup(body);

  // A notification with a click action carries the default action, which
  // daemons invoke when the notification itself is clicked.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (pending->notification.on_click) {
    listen_for_clicks(pending->shared);
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", kDefaultActionLabel);
  }
  // The desktop entry lets the desktop show the application's name and icon
  // (and group its notifications); the icon goes by name where the icon
  // theme knows it, else by its file.
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const NotificationOrigin& origin = shared.origin;
  if (!origin.desktop_entry.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(origin.desktop_entry.c_str()));
  if (!origin.icon_uri.empty())
    g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(origin.icon_uri.c_str()));
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", shared.app_name.c_str(), 0u, origin.icon_name.c_str(), summary.c_str(),
                    body.c_str(), &actions, &hints, -1);
  GDBusConnection* bus = shared.bus.get();
  StageTimer timer(CommandStage::Emission);
  g_dbus_connection_call(bus, kBusName, kObjectPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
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
  bool markup = false;
  VariantPtr list(g_variant_get_child_value(reply.get(), 0));
  const gsize count = std::min<gsize>(g_variant_n_children(list.get()), kMaxCapabilities);
  for (gsize i = 0; i < count && !markup; ++i) {
    VariantPtr capability(g_variant_get_child_value(list.get(), i));
    markup = std::string_view(g_variant_get_string(capability.get(), nullptr)) == "body-markup";
  }
  pending->shared->body_markup = markup;
  send_notify(std::move(pending));
}

}  // namespace

DbusNotificationService::DbusNotificationService(GDBusConnection* session_bus, std::string app_name,
                                                 std::chrono::milliseconds reply_timeout, NotificationOrigin origin)
    : shared_(std::make_shared<Shared>(Shared{GObjectPtr<GDBusConnection>::ref(session_bus), std::move(app_name),
                                              reply_timeout, std::move(origin), std::nullopt})) {}

DbusNotificationService::~DbusNotificationService() {
  if (!shared_->bus) return;
  for (guint* subscription : {&shared_->action_subscription, &shared_->closed_subscription}) {
    if (*subscription != 0) g_dbus_connection_signal_unsubscribe(shared_->bus.get(), *subscription);
    *subscription = 0;
  }
  shared_->clicks.clear();
}

void DbusNotificationService::show(Notification notification, std::function<void(Status)> done) {
  if (!shared_->bus) {
    if (done) done(make_error("no D-Bus session bus: the desktop's notification service cannot be reached"));
    return;
  }
  auto pending = std::make_unique<PendingNotification>(
      PendingNotification{shared_, std::move(notification), std::move(done), Clock::now() + shared_->reply_timeout});
  if (shared_->body_markup.has_value()) {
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
