// Downloads through the real engine: the hook decides, the proposed file is
// a fresh name in the Downloads folder, and each download ends exactly once.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <vector>

#include "local_http_server.h"
#include "shell/gtk/app/user_folders.h"
#include "shell/gtk/downloads/download_tracker.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;

// Points the desktop's Downloads folder into the test's own XDG folders
// before GLib first reads it.
std::filesystem::path private_downloads_folder() {
  const std::filesystem::path config = g_get_user_config_dir();
  const std::filesystem::path folder = std::filesystem::path(g_get_user_data_dir()).parent_path() / "Downloads";
  std::filesystem::create_directories(config);
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << folder.string() << "\"\n";
  return folder;
}

struct Seen {
  std::string kind;
  std::string source;
  std::string path;
  bool success = false;
};

TEST(Downloads, TheHookDecidesAndHearsTheEndOnce) {
  const auto folder = private_downloads_folder();
  // A name of its own, so that runs side by side never meet.
  const std::string stem = "report-" + std::to_string(std::random_device{}());
  auto server = LocalHttpServer::start({
      {"/page", "<!doctype html><title>page</title>"},
      {"/" + stem + ".txt", "file body"},
  });
  ASSERT_TRUE(server.ok());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.value()->port());

  std::mutex mutex;
  std::vector<Seen> seen;
  std::atomic<bool> allow{true};
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    EXPECT_EQ(shell::gtk::downloads_folder(), folder);
    shell::WindowDescription description;
    description.label = "main";
    description.url = base + "/page";
    description.on_download = [&](shell::Window&, const shell::DownloadEvent& event) {
      std::lock_guard lock(mutex);
      if (const auto* requested = std::get_if<shell::DownloadRequested>(&event)) {
        seen.push_back({"requested", requested->source_url, requested->destination, false});
        return allow.load();
      }
      const auto& finished = std::get<shell::DownloadFinished>(event);
      seen.push_back({"finished", finished.source_url, finished.path.value_or(""), finished.success});
      return true;
    };
    auto window = app.create_window(description);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(wait_for_js(window.value(), "document.readyState === 'complete'"));

    // The engine suggests the name from the URL's last segment.
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.value().get());
    const std::string file_url = base + "/" + stem + ".txt";
    auto start_download = [&] {
      on_main_thread(app, [&] {
        shell::gtk::GObjectPtr<WebKitDownload> download(
            webkit_web_view_download_uri(native->web_view(), file_url.c_str()));
      });
    };
    auto finished_count = [&] {
      std::lock_guard lock(mutex);
      return std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.kind == "finished"; });
    };

    auto describe = [&] {
      std::lock_guard lock(mutex);
      std::string text;
      for (const auto& s : seen) text += s.kind + " " + s.path + " " + (s.success ? "ok" : "failed") + "; ";
      return text;
    };
    start_download();
    ASSERT_TRUE(wait_until([&] { return finished_count() == 1; }, 15s)) << describe();
    // The same name again: the first file stays, the second gets a number.
    start_download();
    ASSERT_TRUE(wait_until([&] { return finished_count() == 2; }, 15s));
    // Refused by the hook: nothing is written, the end is still reported.
    allow = false;
    start_download();
    ASSERT_TRUE(wait_until([&] { return finished_count() == 3; }, 15s));
    std::this_thread::sleep_for(300ms);

    std::lock_guard lock(mutex);
    const std::string first = (folder / (stem + ".txt")).string();
    const std::string second = (folder / (stem + " (1).txt")).string();
    const std::string source = base + "/" + stem + ".txt";
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].kind, "requested");
    EXPECT_EQ(seen[0].source, source);
    EXPECT_EQ(seen[0].path, first);
    EXPECT_EQ(seen[1].kind, "finished");
    EXPECT_TRUE(seen[1].success);
    EXPECT_EQ(seen[1].path, first);
    EXPECT_EQ(seen[2].path, second);
    EXPECT_TRUE(seen[3].success);
    EXPECT_EQ(seen[3].path, second);
    EXPECT_EQ(seen[4].kind, "requested");
    EXPECT_EQ(seen[5].kind, "finished");
    EXPECT_FALSE(seen[5].success);
    EXPECT_EQ(seen[5].path, "");
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_FALSE(std::filesystem::exists(folder / (stem + " (2).txt")));
    std::filesystem::remove(first);
    std::filesystem::remove(second);
  });
}

}  // namespace
}  // namespace zelvo::testing
