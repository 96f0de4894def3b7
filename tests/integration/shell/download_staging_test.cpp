// Downloads through the real engine into a Downloads folder that a hostile
// local program has prepared: planted links under every name the engine
// would write to, and many downloads of one name at once.

#include <gtest/gtest.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "local_http_server.h"
#include "shell/gtk/downloads/download_tracker.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/app/shell_app.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Downloads a small text file from a local server through a real web view and checks what lands on
// disk. The fixture redirects the Downloads folder, serves the file under a random name, and
// collects each finished download in a list guarded by a mutex. Each test plants its links first,
// starts downloads from inside run, waits for the expected number of ends, and inspects the files
// after run returns. Both tests also check that the planted links' target is unchanged and that
// this process left nothing in the staging folder.
fs::path private_downloads_folder() {
  const fs::path config = g_get_user_config_dir();
  const fs::path folder = fs::path(g_get_user_data_dir()).parent_path() / "Downloads";
  fs::create_directories(config);
  // GLib keeps what it reads from this file, so it must be written before anything asks for the
  // Downloads folder; SetUp does so before run starts the application.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << folder.string() << "\"\n";
  return folder;
}

// A file that can't be opened reads as an empty string, so a missing download fails the text
// comparison instead of throwing.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Finished {
  std::string path;
  bool success = false;
};

class DownloadStagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = private_downloads_folder();
    fs::create_directories(folder_);
    // A fresh stem for each test keeps files from earlier or parallel runs from shifting the
    // expected numbers.
    stem_ = "report-" + std::to_string(std::random_device{}());
    auto server = LocalHttpServer::start({
        {"/page", "<!doctype html><title>page</title>"},
        {"/" + stem_ + ".txt", "the downloaded body"},
    });
    ASSERT_TRUE(server.ok());
    server_ = std::move(server).value();
    base_ = "http://127.0.0.1:" + std::to_string(server_->port());
    staging_ = fs::path(g_get_user_cache_dir()) / kTestAppId / "downloads";
  }

  // Runs the application with one window whose downloads are recorded, and
  // calls `body` once its page has loaded.
  void run(const std::function<void(shell::gtk::ShellApp&, shell::gtk::WebWindow&)>& body) {
    auto builder = shell::gtk::make_builder(0, nullptr);
    run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
      shell::WindowDescription description;
      description.label = "main";
      description.url = base_ + "/page";
      description.on_download = [this](shell::Window&, const shell::DownloadEvent& event) {
        if (const auto* finished = std::get_if<shell::DownloadFinished>(&event)) {
          // The hook adds entries while the test body polls finished_count, so both sides take the
          // lock.
          std::lock_guard lock(mutex_);
          finished_.push_back({finished->path.value_or(""), finished->success});
        }
        // DownloadRequested gets this answer too, which lets each download go ahead; only the ends
        // are recorded.
        return true;
      };
      auto window = app.create_window(description);
      ASSERT_TRUE(window.ok());
      ASSERT_TRUE(wait_for_js(window.value(), "document.readyState === 'complete'"));
      body(app, *dynamic_cast<shell::gtk::WebWindow*>(window.value().get()));
    });
  }

  void start_downloads(shell::gtk::ShellApp& app, shell::gtk::WebWindow& window, int count) {
    const std::string url = base_ + "/" + stem_ + ".txt";
    // WebKit views may be used only on the GTK main thread, and starting the whole batch in one
    // call there keeps the downloads close together. The pointer drops the caller's reference
    // after each start, while the engine keeps the download running.
    on_main_thread(app, [&] {
      for (int i = 0; i < count; ++i)
        shell::gtk::GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(window.web_view(), url.c_str()));
    });
  }

  size_t finished_count() {
    std::lock_guard lock(mutex_);
    return finished_.size();
  }

  std::vector<Finished> finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  // Whatever this process's downloads left in the application's staging
  // folder (tests running beside this one share the folder).
  std::vector<fs::path> staging_leftovers() const {
    std::vector<fs::path> left;
    // The dash ends the process id: process 432 looks for "432-" and so passes over a file that
    // starts with "4321-".
    const std::string own = std::to_string(::getpid()) + "-";
    std::error_code error;
    // A staging folder that doesn't exist sets error and gives an empty list, which counts as no
    // leftovers.
    for (fs::directory_iterator it(staging_, error), end; !error && it != end; it.increment(error))
      if (it->path().filename().string().starts_with(own)) left.push_back(it->path());
    return left;
  }

  fs::path folder_;
  fs::path staging_;
  std::string stem_;
  std::string base_;
  std::unique_ptr<LocalHttpServer> server_;
  std::mutex mutex_;
  std::vector<Finished> finished_;
};

TEST_F(DownloadStagingTest, LinksPlantedUnderTheEnginesNamesAreNeverFollowed) {
  // All the planted links point at this one file, so a write through any of them would change the
  // text checked at the end.
  const fs::path victim = folder_.parent_path() / (stem_ + "-bashrc");
  std::ofstream(victim) << "the user's own file\n";
  const std::string name = stem_ + ".txt";
  for (const std::string& planted : {name + ".wkdownload", name + "~", name + ".wkdownload~"})
    fs::create_symlink(victim, folder_ / planted);

  run([&](shell::gtk::ShellApp& app, shell::gtk::WebWindow& window) {
    start_downloads(app, window, 1);
    ASSERT_TRUE(wait_until([&] { return finished_count() == 1; }, 15s));
  });

  auto ends = finished();
  // A failed ASSERT inside the lambda leaves only the lambda, so the count is checked again before
  // ends[0] is read.
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].success);
  EXPECT_EQ(ends[0].path, (folder_ / name).string());
  EXPECT_EQ(read_text(folder_ / name), "the downloaded body");
  EXPECT_FALSE(fs::is_symlink(folder_ / name));
  EXPECT_EQ(read_text(victim), "the user's own file\n");
  for (const std::string& planted : {name + ".wkdownload", name + "~", name + ".wkdownload~"}) {
    EXPECT_TRUE(fs::is_symlink(folder_ / planted)) << planted;
    // Removing a symlink deletes the link and not its target, so the victim is still there for its
    // own removal.
    fs::remove(folder_ / planted);
  }
  EXPECT_TRUE(staging_leftovers().empty());
  fs::remove(folder_ / name);
  fs::remove(victim);
}

TEST_F(DownloadStagingTest, DownloadsOfOneNameStartedTogetherGetAFileEach) {
  constexpr int kCount = 12;
  // A link at the plain name takes it, as any file there would.
  const fs::path victim = folder_.parent_path() / (stem_ + "-target");
  std::ofstream(victim) << "untouched\n";
  fs::create_symlink(victim, folder_ / (stem_ + ".txt"));

  run([&](shell::gtk::ShellApp& app, shell::gtk::WebWindow& window) {
    start_downloads(app, window, kCount);
    ASSERT_TRUE(wait_until([&] { return finished_count() == kCount; }, 30s));
  });

  std::set<std::string> paths;
  for (const auto& end : finished()) {
    EXPECT_TRUE(end.success);
    paths.insert(end.path);
  }
  // The set folds equal paths together, so 12 entries mean that no two downloads reported the same
  // file.
  EXPECT_EQ(paths.size(), static_cast<size_t>(kCount));
  // Numbers start at 1 because the link holds the plain name. Twelve distinct paths that include
  // (1) to (12) leave no room for a gap or another name.
  for (int n = 1; n <= kCount; ++n) {
    const fs::path expected = folder_ / (stem_ + " (" + std::to_string(n) + ").txt");
    EXPECT_TRUE(paths.contains(expected.string())) << expected;
    EXPECT_EQ(read_text(expected), "the downloaded body") << expected;
    fs::remove(expected);
  }
  EXPECT_EQ(read_text(victim), "untouched\n");
  EXPECT_TRUE(staging_leftovers().empty());
  fs::remove(folder_ / (stem_ + ".txt"));
  fs::remove(victim);
}

}  // namespace
}  // namespace zelvo::testing
