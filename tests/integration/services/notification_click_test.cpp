// A click on a notification, as the daemon reports it (ActionInvoked with the
// "default" key), reaches the notification's on_click; notifications without
// one carry no action at all.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "peer_process.h"
#include "shell/gtk/desktop/notification_service.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

constexpr const char* kDaemonName = "org.freedesktop.Notifications";

// Plays the user: the fake daemon emits ActionInvoked for `id` and `key`.
void click(uint32_t id, const char* key) {
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_sync(session_bus(), kDaemonName, "/org/freedesktop/Notifications",
                                               "org.zelvo.test.FakeNotifications", "InvokeAction",
                                               g_variant_new("(us)", id, key), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                               5000, nullptr, error.out()));
  ASSERT_TRUE(reply) << error.message();
}

Status show(DbusNotificationService& service, Notification notification) {
  std::optional<Status> outcome;
  service.show(std::move(notification), [&](Status status) { outcome = std::move(status); });
  spin_until([&] { return outcome.has_value(); });
  return outcome.value_or(make_error("no answer"));
}

TEST(NotificationClickTest, TheDefaultActionRunsTheClickOfThatNotificationOnly) {
  if (!session_bus()) GTEST_SKIP() << "no session bus";
  ScratchFolder folder;
  const auto log = folder.path() / "notifications.log";
  PeerProcess daemon(python_peer("fake_notification_daemon.py", {log.string()}));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kDaemonName));

  std::vector<std::string> clicked;
  {
    DbusNotificationService service(session_bus());
    ASSERT_TRUE(show(service, {"sem clique", "corpo"}).ok());
    for (const char* name : {"primeiro", "segundo", "terceiro"})
      ASSERT_TRUE(show(service, {name, "corpo", [&clicked, name] { clicked.push_back(name); }}).ok());

    auto lines = read_json_lines(log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0]["actions"].empty());
    std::vector<uint32_t> ids;
    for (const auto& line : lines) ids.push_back(line["id"]);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(lines[i]["actions"][0], "default") << i;

    // Another action, or a notification without a click: nothing happens.
    // (The daemon closes a notification once any of its actions ran.)
    click(ids[1], "outra-acao");
    click(ids[0], "default");
    spin_until([] { return false; }, 300ms);
    EXPECT_TRUE(clicked.empty());

    click(ids[2], "default");
    ASSERT_TRUE(spin_until([&] { return !clicked.empty(); }));
    EXPECT_EQ(clicked, (std::vector<std::string>{"segundo"}));

    // Clicked and closed: a second click on it is not heard any more.
    click(ids[2], "default");
    click(ids[3], "default");
    ASSERT_TRUE(spin_until([&] { return clicked.size() == 2; }));
    spin_until([] { return false; }, 300ms);
    EXPECT_EQ(clicked, (std::vector<std::string>{"segundo", "terceiro"}));
  }
  // The service is gone: a click reaches nobody.
  const size_t before = clicked.size();
  click(1, "default");
  spin_until([] { return false; }, 300ms);
  EXPECT_EQ(clicked.size(), before);

  daemon.stop();
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kDaemonName, /*owned=*/false));
}

}  // namespace
}  // namespace zelvo::shell::gtk
