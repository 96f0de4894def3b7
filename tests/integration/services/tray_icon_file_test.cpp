// The tray's processed icon lies in the user's runtime folder only while the
// application runs.

#include <glib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_shell.h"
#include "shell/gtk/desktop/tray.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) found.push_back(it->path());
  return found;
}

TEST(TrayIconFileTest, IsRemovedWhenTheApplicationEnds) {
  if (!test_session().has_display) GTEST_SKIP() << "needs a display";
  static auto* app = new FakeApp();  // indicators live until the process ends
  std::ifstream in(std::filesystem::path(ZELVO_SOURCE_DIR) / "icons/tray-template.png", std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  TrayDescription description;
  description.id = "zelvo-tray-file-test";
  description.tooltip = "Zelvo";
  description.menu = {{"quit", "Sair", true}};
  description.png = png;
  description.shape_only = true;
  ASSERT_TRUE(create_app_indicator(*app, description).ok());

  const auto folder = std::filesystem::path(g_get_user_runtime_dir()) / "zelvo-tray-file-test-tray";
  const auto written = files_under(folder);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].extension(), ".svg");

  // An icon that an earlier version named after a process that has ended
  // goes when the icon is written; one of a process that runs stays.
  const auto ended = folder / "zelvo-tray-file-test-tray-4194305.png";  // above Linux's largest PID
  const auto running = folder / ("zelvo-tray-file-test-tray-" + std::to_string(::getpid()) + ".png");
  std::ofstream(ended) << "x";
  std::ofstream(running) << "x";
  ASSERT_TRUE(create_app_indicator(*app, description).ok());
  EXPECT_FALSE(std::filesystem::exists(ended));
  EXPECT_TRUE(std::filesystem::exists(running));
  std::filesystem::remove(running);

  // A file of someone else in the folder stays, and so does the folder.
  std::ofstream(folder / "other.png") << "x";
  remove_tray_icon_files();
  EXPECT_FALSE(std::filesystem::exists(written[0]));
  EXPECT_TRUE(std::filesystem::exists(folder / "other.png"));

  // Without it, the folder goes too.
  std::filesystem::remove(folder / "other.png");
  ASSERT_TRUE(create_app_indicator(*app, description).ok());
  ASSERT_EQ(files_under(folder).size(), 1u);
  remove_tray_icon_files();
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace zelvo::shell::gtk
