#include "shell/gtk/launcher_badge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "peer_process.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

TEST(LauncherEntryMappingTest, CountsShowAndTheMarkIsUrgent) {
  struct Case {
    Badge badge;
    LauncherEntryUpdate expected;
  };
  const std::vector<Case> cases = {
      {NoBadge{}, {}},
      {BadgeMark{}, {std::nullopt, true}},
      {BadgeCount{1}, {1, false}},
      {BadgeCount{7}, {7, false}},
      {BadgeCount{INT64_MAX}, {INT64_MAX, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_entry_for(c.badge), c.expected) << ::testing::PrintToString(c.expected.count);
  }
}

class LauncherBadgeTest : public ::testing::Test {
 protected:
  static constexpr const char* kWatcherName = "test.LauncherEntryWatcher";

  void SetUp() override {
    if (!session_bus()) GTEST_SKIP() << "no session bus";
    log_ = folder_.path() / "updates.log";
    watcher_ = std::make_unique<PeerProcess>(python_peer("launcher_entry_watcher.py", {log_.string()}));
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kWatcherName));
  }

  std::vector<nlohmann::json> wait_for_updates(size_t count) {
    std::vector<nlohmann::json> lines;
    spin_until([&] {
      lines = read_json_lines(log_);
      return lines.size() >= count;
    });
    return lines;
  }

  TemporaryFolder folder_;
  std::filesystem::path log_;
  std::unique_ptr<PeerProcess> watcher_;
};

TEST_F(LauncherBadgeTest, WatcherSeesCountMarkAndNone) {
  LauncherBadge badge(session_bus(), "br.com.zelvo.desktop.desktop");
  struct Case {
    const char* name;
    Badge badge;
    nlohmann::json properties;
  };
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

TEST_F(LauncherBadgeTest, ObjectPathIsDerivedFromTheDesktopFileId) {
  EXPECT_EQ(LauncherBadge(session_bus(), "br.com.zelvo.desktop.desktop").object_path(),
            "/br/com/zelvo/desktop/launcher");
  EXPECT_EQ(LauncherBadge(session_bus(), "my-app.desktop").object_path(), "/my_app/launcher");
  EXPECT_EQ(LauncherBadge(session_bus(), "..odd..id.").object_path(), "/odd/id/launcher");
  EXPECT_EQ(LauncherBadge(session_bus(), "").object_path(), "/launcher");
}

TEST(LauncherBadgeWithoutBusTest, ChangesFailAndTheBadgeStays) {
  LauncherBadge badge(nullptr, "x.desktop");
  Status status = badge.set(BadgeCount{5});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("session bus"), std::string::npos);
  EXPECT_EQ(badge.current(), Badge{NoBadge{}});
}

}  // namespace
}  // namespace zelvo::shell::gtk
