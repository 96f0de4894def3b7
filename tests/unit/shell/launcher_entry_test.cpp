/*
 * Checks how a badge becomes the count, visibility and urgency of a launcher entry, and how a
 * desktop file id becomes an application URI and a D-Bus object path. Both path tests follow the
 * same rules: dots separate elements, empty elements vanish, and a byte that a path element may
 * not hold becomes an underscore.
 */
#include "shell/desktop/launcher_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/bus_object_path.h"

namespace zelvo::shell {
namespace {

TEST(LauncherEntryTest, CountsShowAndTheMarkIsUrgent) {
  struct Case {
    Badge badge;
    LauncherEntryProperties expected;
  };
  // The expected values are count, shown and urgent, in that order. A mark has no number to show,
  // so it only sets urgent. The INT64_MAX row fails if the count is narrowed on the way.
  const std::vector<Case> cases = {
      {NoBadge{}, {std::nullopt, false, false}},
      {BadgeMark{}, {std::nullopt, false, true}},
      {BadgeCount{1}, {1, true, false}},
      {BadgeCount{7}, {7, true, false}},
      {BadgeCount{100000}, {100000, true, false}},
      {BadgeCount{INT64_MAX}, {INT64_MAX, true, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_entry_properties(c.badge), c.expected) << ::testing::PrintToString(c.expected.count);
  }
}

TEST(LauncherEntryTest, TheApplicationIsNamedByItsDesktopFile) {
  EXPECT_EQ(launcher_entry_app_uri("br.com.zelvo.desktop.desktop"), "application://br.com.zelvo.desktop.desktop");
  EXPECT_EQ(launcher_entry_app_uri("my-app.desktop"), "application://my-app.desktop");
}

TEST(LauncherEntryTest, ObjectPathIsDerivedFromTheDesktopFileId) {
  // Just one .desktop suffix is dropped, so the first id keeps a desktop element of its own. In
  // the last row ç and ã take two UTF-8 bytes each, which gives four underscores.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"br.com.zelvo.desktop.desktop", "/br/com/zelvo/desktop/launcher"},
      {"br.com.zelvo.desktop", "/br/com/zelvo/launcher"},
      {"my-app.desktop", "/my_app/launcher"},
      {"..odd..id.", "/odd/id/launcher"},
      {"", "/launcher"},
      {".desktop", "/launcher"},
      {"ação.desktop", "/a____o/launcher"},
  };
  for (const auto& [id, path] : cases) EXPECT_EQ(launcher_entry_object_path(id), path) << id;
}

TEST(BusObjectPathTest, EveryIdGivesAValidPath) {
  // No suffix is removed here, so a final desktop stays in the path. An id without a single usable
  // element gives the root path.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // As GApplication exports an application id.
      {"br.com.zelvo.desktop", "/br/com/zelvo/desktop"},
      {"org.example.my-app", "/org/example/my_app"},
      {"org.example.App2", "/org/example/App2"},
      {"org._7zip.Archiver", "/org/_7zip/Archiver"},
      // Ids that no application id would be: still a valid path.
      {"", "/"},
      {".", "/"},
      {"a..b", "/a/b"},
      {".a.b.", "/a/b"},
      {"a b/c", "/a_b_c"},
      {"x\xFFy", "/x_y"},
  };
  for (const auto& [id, path] : cases) EXPECT_EQ(bus_object_path(id), path) << id;
}

}  // namespace
}  // namespace zelvo::shell
