/*
 * Runs show_item with a fake file manager on the session bus, with none, and with no bus at all.
 * The tests take no result from the call but watch its effects: the peer's log of JSON lines, the
 * test session's log of opened URLs, and the recorded notifications. These appear some time after
 * the call, so each test waits with spin_until. The first test stops its peer and waits for the
 * name to be released, because the next one needs the name to have no owner.
 */
#include "shell/gtk/desktop/file_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "peer_process.h"
#include "recorded_notifications.h"
#include "shell/gtk/desktop/url_opener.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";

// An opener with no handler for anything, as on a desktop without a file
// manager.
class NoHandlerOpener final : public UrlOpener {
 public:
  // Fails before returning, and records the URL first, so that a callback looking at asked would
  // already find it. The callback may be empty.
  void open(std::string url, std::string_view, std::function<void(Status)> done) override {
    asked.push_back(std::move(url));
    if (done) done(make_error("Operation not supported"));
  }
  std::vector<std::string> asked;
};

// Reads the log afresh each time; a log that does not exist yet gives an empty list. The log
// belongs to the session and not to one test, so callers compare its length or look at its last
// entry.
std::vector<std::string> recorded_urls() {
  std::vector<std::string> urls;
  std::ifstream in(test_session().url_log);
  for (std::string line; std::getline(in, line);) urls.push_back(line);
  return urls;
}

std::string uri_of(const std::filesystem::path& path) {
  // GLib allocates the URI and GCharPtr takes ownership of it. The path must be absolute, or there
  // is no URI to return.
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri.str();
}

TEST(FileManagerTest, AFileManagerOnTheBusShowsTheFileSelected) {
  if (!session_bus()) GTEST_SKIP() << "no session bus";
  ScratchFolder folder;
  const auto log = folder.path() / "file-manager.log";
  const auto file = folder.path() / "relatório final (1).pdf";
  std::ofstream(file) << "x";
  PeerProcess file_manager(python_peer("fake_file_manager.py", {log.string()}));
  // The peer is another process; a call made before it owns the name would find no file manager.
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kFileManagerName));

  const auto urls_before = recorded_urls().size();
  GioUrlOpener opener;
  RecordedNotifications notifications;
  FileManager manager(session_bus(), opener, notifications);
  manager.show_item(file);
  std::vector<nlohmann::json> calls;
  ASSERT_TRUE(spin_until([&] {
    calls = read_json_lines(log);
    return !calls.empty();
  }));
  // The wait ends at the first logged call, so the count is checked apart from it.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["method"], "ShowItems");
  EXPECT_EQ(calls[0]["uris"], nlohmann::json::array({uri_of(file)}));
  // The URI is percent-encoded, not the raw path.
  EXPECT_NE(calls[0]["uris"][0].get<std::string>().find("relat%C3%B3rio%20final%20(1).pdf"), std::string::npos);
  // Nothing was opened besides, and nothing said.
  spin_until([] { return false; }, 300ms);
  EXPECT_EQ(recorded_urls().size(), urls_before);
  EXPECT_TRUE(notifications.shown.empty());

  file_manager.stop();
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kFileManagerName, /*owned=*/false));
}

// GIO hands a local file to a desktop entry as its path, even where the
// entry takes URIs: either form names the folder.
bool names_folder(const std::string& recorded, const std::filesystem::path& folder) {
  return recorded == folder.string() || recorded == uri_of(folder);
}

TEST(FileManagerTest, WithoutAFileManagerTheFolderIsOpened) {
  if (!session_bus()) GTEST_SKIP() << "no session bus";
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kFileManagerName, /*owned=*/false));
  ScratchFolder folder;
  const auto file = folder.path() / "relatorio.txt";
  std::ofstream(file) << "x";

  GioUrlOpener opener;
  RecordedNotifications notifications;
  FileManager manager(session_bus(), opener, notifications);
  manager.show_item(file);
  EXPECT_TRUE(spin_until([&] {
    auto urls = recorded_urls();
    return !urls.empty() && names_folder(urls.back(), folder.path());
  }, 10s)) << "expected " << folder.path();
}

TEST(FileManagerTest, WithoutASessionBusTheFolderIsOpened) {
  ScratchFolder folder;
  const auto file = folder.path() / "sem-barramento.txt";
  std::ofstream(file) << "x";
  GioUrlOpener opener;
  RecordedNotifications notifications;
  FileManager manager(nullptr, opener, notifications);
  manager.show_item(file);
  EXPECT_TRUE(spin_until([&] {
    auto urls = recorded_urls();
    return !urls.empty() && names_folder(urls.back(), folder.path());
  }, 10s)) << "expected " << folder.path();
}

TEST(FileManagerTest, WhenNothingShowsTheFolderTheUserIsTold) {
  ScratchFolder folder;
  const auto file = folder.path() / "sem-gerenciador.txt";
  std::ofstream(file) << "x";
  NoHandlerOpener opener;
  RecordedNotifications notifications;
  FileManager manager(nullptr, opener, notifications);
  manager.show_item(file);
  ASSERT_TRUE(spin_until([&] { return !notifications.shown.empty(); }));
  // The opener is asked once, for the folder and not for the file. With no bus and a refusing
  // opener, a notification is all that remains.
  EXPECT_EQ(opener.asked, std::vector<std::string>{uri_of(folder.path())});
  ASSERT_EQ(notifications.shown.size(), 1u);
  EXPECT_EQ(notifications.shown[0].title, kFolderNotShownTitle);
  EXPECT_EQ(notifications.shown[0].body, folder_not_shown_body(folder.path()));
  EXPECT_NE(notifications.shown[0].body.find(folder.path().filename().string()), std::string::npos);
}

}  // namespace
}  // namespace zelvo::shell::gtk
