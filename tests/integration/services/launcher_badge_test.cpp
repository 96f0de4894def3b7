#include "shell/gtk/launcher_badge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "peer_process.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

TEST(LauncherEntryMappingTest, LabelsBecomeCountsOrTheUrgentMark) {
  struct Case {
    std::optional<std::string> label;
    LauncherEntryUpdate expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {}},
      {"", {}},
      {"\u2022", {std::nullopt, true}},
      {"7", {7, false}},
      {"0012", {12, false}},
      {"9223372036854775807", {INT64_MAX, false}},
      {"9223372036854775808", {std::nullopt, true}},  // too large for a count: a mark
      {"-3", {std::nullopt, true}},
      {"12a", {std::nullopt, true}},
      {" 1", {std::nullopt, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_entry_for_label(c.label), c.expected) << c.label.value_or("(none)");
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

TEST_F(LauncherBadgeTest, WatcherSeesCountNoneAndBullet) {
  LauncherBadge badge(session_bus(), "br.com.zelvo.desktop.desktop");
  using Step = std::variant<std::optional<int64_t>, std::optional<std::string>>;
  struct Case {
    const char* name;
    Step step;
    std::optional<std::string> text;
    nlohmann::json properties;
  };
  const std::vector<Case> cases = {
      {"count 3", std::optional<int64_t>(3), "3", {{"count", 3}, {"count-visible", true}, {"urgent", false}}},
      {"bullet", std::optional<std::string>("\u2022"), "\u2022", {{"count-visible", false}, {"urgent", true}}},
      {"no count", std::optional<int64_t>(), std::nullopt, {{"count-visible", false}, {"urgent", false}}},
      {"digits label", std::optional<std::string>("100000"), "100000",
       {{"count", 100000}, {"count-visible", true}, {"urgent", false}}},
      {"no label", std::optional<std::string>(), std::nullopt, {{"count-visible", false}, {"urgent", false}}},
  };
  for (const auto& c : cases) {
    Status status = std::holds_alternative<std::optional<int64_t>>(c.step)
                        ? badge.set_count(std::get<std::optional<int64_t>>(c.step))
                        : badge.set_label(std::get<std::optional<std::string>>(c.step));
    ASSERT_TRUE(status.ok()) << c.name;
    EXPECT_EQ(badge.text(), c.text) << c.name;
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

TEST(LauncherBadgeWithoutBusTest, ChangesFailAndTheTextStays) {
  LauncherBadge badge(nullptr, "x.desktop");
  Status status = badge.set_count(5);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("session bus"), std::string::npos);
  EXPECT_EQ(badge.text(), std::nullopt);
}

}  // namespace
}  // namespace zelvo::shell::gtk
