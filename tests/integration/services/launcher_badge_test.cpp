/*
 * Follows a badge from set() to what docks learn of it over D-Bus. A watcher in another process
 * logs the updates it receives as JSON lines, which the tests compare with the state they set,
 * while query() asks for that state directly. The fixture waits until the watcher owns its name
 * before a test makes a badge, so that no update is sent before anyone listens. The last test
 * needs no bus and therefore does without the fixture.
 */
#include "shell/gtk/desktop/launcher_badge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "peer_process.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

class LauncherBadgeTest : public ::testing::Test {
 protected:
  static constexpr const char* kWatcherName = "test.LauncherEntryWatcher";

  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so the tests can use session_bus()
    // without checking it again.
    if (!session_bus()) GTEST_SKIP() << "no session bus";
    log_ = folder_.path() / "updates.log";
    watcher_ = std::make_unique<PeerProcess>(python_peer("launcher_entry_watcher.py", {log_.string()}));
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kWatcherName));
  }

  // Returns what the last read found, even if the wait ran out first: there may be fewer lines
  // than count, or more. Callers check the size themselves.
  std::vector<nlohmann::json> wait_for_updates(size_t count) {
    std::vector<nlohmann::json> lines;
    spin_until([&] {
      lines = read_json_lines(log_);
      return lines.size() >= count;
    });
    return lines;
  }

  // Members are destroyed in reverse order, so the watcher goes before the folder that holds its
  // log.
  ScratchFolder folder_;
  std::filesystem::path log_;
  std::unique_ptr<PeerProcess> watcher_;
};

TEST_F(LauncherBadgeTest, WatcherSeesCountMarkAndNone) {
  LauncherBadge badge(session_bus(), "br.com.zelvo.desktop.desktop");
  // The path comes from the desktop id: the final ".desktop" is dropped, dots become slashes and
  // "/launcher" is added.
  EXPECT_EQ(badge.object_path(), "/br/com/zelvo/desktop/launcher");
  struct Case {
    const char* name;
    Badge badge;
    nlohmann::json properties;
  };
  // One badge goes through these rows in order, so each "none" row has to undo the row before it:
  // "urgent" after the mark, "count-visible" after the count. Without a number to show, "count" is
  // left out altogether.
  const std::vector<Case> cases = {
      {"count 3", BadgeCount{3}, {{"count", 3}, {"count-visible", true}, {"urgent", false}}},
      {"mark", BadgeMark{}, {{"count-visible", false}, {"urgent", true}}},
      {"none after the mark", NoBadge{}, {{"count-visible", false}, {"urgent", false}}},
      {"large count", BadgeCount{100000}, {{"count", 100000}, {"count-visible", true}, {"urgent", false}}},
      {"none after a count", NoBadge{}, {{"count-visible", false}, {"urgent", false}}},
  };
  for (const auto& c : cases) {
    Status status = badge.set(c.badge);
    ASSERT_TRUE(status.ok()) << c.name;
    EXPECT_EQ(badge.current(), c.badge) << c.name;
  }
  auto updates = wait_for_updates(cases.size());
  ASSERT_EQ(updates.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(updates[i]["app_uri"], "application://br.com.zelvo.desktop.desktop") << cases[i].name;
    EXPECT_EQ(updates[i]["path"], badge.object_path()) << cases[i].name;
    EXPECT_EQ(updates[i]["properties"], cases[i].properties) << cases[i].name;
  }
}

TEST_F(LauncherBadgeTest, ADockThatStartsLaterLearnsTheCount) {
  LauncherBadge badge(session_bus(), "br.com.zelvo.desktop.desktop");
  ASSERT_TRUE(badge.set(BadgeCount{5}).ok());
  // Makes sure the update is out before the dock starts; what the dock logs later must then have
  // been sent again for it.
  ASSERT_EQ(wait_for_updates(1).size(), 1u);

  // The dock owns its name once it listens, as a dock does after start-up.
  auto dock_log = folder_.path() / "dock.log";
  PeerProcess dock(python_peer("launcher_entry_watcher.py", {dock_log.string(), "--name", "com.canonical.Unity"}));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), "com.canonical.Unity"));
  std::vector<nlohmann::json> learned;
  spin_until([&] {
    learned = read_json_lines(dock_log);
    return !learned.empty();
  });
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned[0]["app_uri"], "application://br.com.zelvo.desktop.desktop");
  EXPECT_EQ(learned[0]["properties"], (nlohmann::json{{"count", 5}, {"count-visible", true}, {"urgent", false}}));
  dock.stop();
  ASSERT_TRUE(wait_for_bus_name(session_bus(), "com.canonical.Unity", /*owned=*/false));
}

// Calls Query on this process's own connection, as a dock would over the bus.
Result<nlohmann::json> query(const std::string& path) {
  // The call goes to this same process, so it has to be asynchronous: a blocking call would hold
  // up the thread that should answer it.
  const gchar* own_name = g_dbus_connection_get_unique_name(session_bus());
  // Stays empty until a reply or an error arrives, which keeps "no answer" apart from a refused
  // call.
  std::optional<Result<nlohmann::json>> outcome;
  g_dbus_connection_call(
      session_bus(), own_name, path.c_str(), "com.canonical.Unity.LauncherEntry", "Query", nullptr,
      G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<std::optional<Result<nlohmann::json>>*>(data);
        GErrorPtr call_error;
        VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, call_error.out()));
        if (!reply) {
          *out = make_error(call_error.message());
          return;
        }
        nlohmann::json properties = nlohmann::json::object();
        VariantPtr entries(g_variant_get_child_value(reply.get(), 0));
        for (gsize i = 0; i < g_variant_n_children(entries.get()); ++i) {
          const gchar* key = nullptr;
          GVariant* boxed = nullptr;
          // "&s" borrows the key from the dictionary, while "v" hands over a new reference, which
          // VariantPtr releases.
          g_variant_get_child(entries.get(), i, "{&sv}", &key, &boxed);
          VariantPtr value(boxed);
          // Values of other types are skipped, so they show up as missing keys in the comparison.
          if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_INT64))
            properties[key] = g_variant_get_int64(value.get());
          else if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
            properties[key] = static_cast<bool>(g_variant_get_boolean(value.get()));
        }
        *out = properties;
      },
      &outcome);
  spin_until([&] { return outcome.has_value(); });
  if (!outcome) return make_error("no answer");
  return *outcome;
}

TEST_F(LauncherBadgeTest, QueryAnswersTheCurrentStateAtTheEntrysPathOnly) {
  LauncherBadge badge(session_bus(), "br.com.zelvo.desktop.desktop");
  auto before = query(badge.object_path());
  ASSERT_TRUE(before.ok()) << before.error().message;
  // Even before the first set() the entry answers, with both flags false and no count.
  EXPECT_EQ(*before, (nlohmann::json{{"count-visible", false}, {"urgent", false}}));

  ASSERT_TRUE(badge.set(BadgeCount{5}).ok());
  auto counted = query(badge.object_path());
  ASSERT_TRUE(counted.ok()) << counted.error().message;
  EXPECT_EQ(*counted, (nlohmann::json{{"count", 5}, {"count-visible", true}, {"urgent", false}}));

  ASSERT_TRUE(badge.set(BadgeMark{}).ok());
  auto marked = query(badge.object_path());
  ASSERT_TRUE(marked.ok()) << marked.error().message;
  EXPECT_EQ(*marked, (nlohmann::json{{"count-visible", false}, {"urgent", true}}));

  // Another application's entry is not ours to answer for.
  auto other = query("/org/example/other/launcher");
  EXPECT_FALSE(other.ok());
}

TEST(LauncherBadgeWithoutBusTest, ChangesFailAndTheBadgeStays) {
  LauncherBadge badge(nullptr, "x.desktop");
  Status status = badge.set(BadgeCount{5});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("session bus"), std::string::npos);
  // A change that could not be sent is not remembered either: current() still gives the state from
  // before the call.
  EXPECT_EQ(badge.current(), Badge{NoBadge{}});
}

}  // namespace
}  // namespace zelvo::shell::gtk
