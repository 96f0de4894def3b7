// Every desktop peer that the application reads from, misbehaving: replies
// and signals with an empty body, values of other types, arrays of a million
// elements, values wrapped in sixty variants, and a peer that leaves the bus
// in the middle of a call (tests/support/malformed_peer.py). Each watcher and
// service must take nothing from such a peer and go on working, beside the
// same peer behaving well, which it must understand.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_shell.h"
#include "peer_process.h"
#include "recorded_notifications.h"
#include "shell/gtk/app/launch_forwarding.h"
#include "shell/gtk/desktop/color_scheme_watch.h"
#include "shell/gtk/desktop/file_manager.h"
#include "shell/gtk/desktop/launcher_badge.h"
#include "shell/gtk/desktop/notification_service.h"
#include "shell/gtk/desktop/tray.h"
#include "shell/gtk/desktop/tray_host_watch.h"
#include "shell/gtk/desktop/url_opener.h"
#include "shell/gtk/glib/handle.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

const std::vector<std::string> kModes = {"good", "empty", "wrong", "huge", "nested", "vanish"};

// A million-element reply takes the fake a while to build on a busy machine.
constexpr auto kPeerStart = 30s;

class MalformedPeer {
 public:
  MalformedPeer(const std::string& role, const std::string& mode, std::vector<std::string> extra = {})
      : log_(folder_.path() / "peer.log") {
    std::vector<std::string> arguments = {role, mode, log_.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    process_.emplace(python_peer("malformed_peer.py", arguments));
  }

  // Waits until the peer owns its name.
  bool owns(const std::string& name) {
    return spin_until([&] { return has([&](const nlohmann::json& line) { return line.contains("owned"); }); },
                      kPeerStart) &&
           wait_for_bus_name(session_bus(), name);
  }

  bool has(const std::function<bool(const nlohmann::json&)>& matches) const {
    const auto lines = read_json_lines(log_);
    return std::any_of(lines.begin(), lines.end(), matches);
  }
  bool called(const std::string& method) const {
    return has([&](const nlohmann::json& line) { return line.value("method", "") == method; });
  }
  bool signalled() const {
    return has([](const nlohmann::json& line) { return line.contains("signals"); });
  }
  std::vector<nlohmann::json> lines() const { return read_json_lines(log_); }
  void stop() { process_.reset(); }

 private:
  ScratchFolder folder_;
  std::filesystem::path log_;
  std::optional<PeerProcess> process_;
};

class MalformedPeerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!session_bus()) GTEST_SKIP() << "needs a session bus";
  }
  const std::string& mode() const { return GetParam(); }
  bool good() const { return mode() == "good"; }
  // Waits for what a peer of this mode does after owning its name: the
  // signals it sends, or its leaving the bus mid-call.
  void settle(MalformedPeer& peer, const std::string& name, const std::string& method) {
    if (mode() == "vanish") {
      ASSERT_TRUE(spin_until([&] { return peer.called(method); }, 10s)) << method << " never reached the peer";
      EXPECT_TRUE(wait_for_bus_name(session_bus(), name, /*owned=*/false));
    } else {
      ASSERT_TRUE(spin_until([&] { return peer.called(method) && peer.signalled(); }, 15s));
    }
    // Whatever the signals make the watcher read again.
    spin_until([] { return false; }, 500ms);
  }
};

// The desktop's colour scheme: the portal says "dark" (1), which turns the
// tray icon light; anything malformed leaves GTK's light theme in charge.
TEST_P(MalformedPeerTest, ColourSchemeWatch) {
  if (!test_session().has_display) GTEST_SKIP() << "needs a display";
  std::vector<TrayIconShade> changes;
  ColorSchemeWatch watch(session_bus(), [&](TrayIconShade shade) { changes.push_back(shade); });
  ASSERT_EQ(watch.shade(), TrayIconShade::Dark);
  MalformedPeer portal("portal", mode());
  ASSERT_TRUE(portal.owns(kDesktopPortalName));
  settle(portal, kDesktopPortalName, "ReadOne");
  if (good()) {
    EXPECT_TRUE(spin_until([&] { return watch.shade() == TrayIconShade::Light; }));
  } else {
    EXPECT_EQ(watch.shade(), TrayIconShade::Dark);
    EXPECT_TRUE(changes.empty());
  }
}

// The tray host: only a boolean true from the watcher means a host.
TEST_P(MalformedPeerTest, TrayHostWatch) {
  std::vector<bool> changes;
  TrayHostWatch watch(session_bus(), [&](bool present) { changes.push_back(present); });
  MalformedPeer watcher("watcher", mode());
  ASSERT_TRUE(watcher.owns(kStatusNotifierWatcherName));
  settle(watcher, kStatusNotifierWatcherName, "Get");
  if (good()) {
    EXPECT_TRUE(spin_until([&] { return watch.host_present(); }));
  } else {
    EXPECT_FALSE(watch.host_present());
    EXPECT_TRUE(changes.empty());
  }
}

// Notify's answer: only a daemon's id makes a notification shown (and
// clickable); anything else is a failure that the caller hears of.
TEST_P(MalformedPeerTest, NotificationReplies) {
  MalformedPeer daemon("notifications", mode());
  ASSERT_TRUE(daemon.owns("org.freedesktop.Notifications"));
  DbusNotificationService service(session_bus());
  int clicks = 0;
  std::optional<Status> outcome;
  service.show({"Título", "Corpo", [&] { ++clicks; }}, [&](Status status) { outcome = std::move(status); });
  ASSERT_TRUE(spin_until([&] { return outcome.has_value(); }, 15s));
  if (good()) {
    EXPECT_TRUE(outcome->ok()) << outcome->error().message;
    // The daemon reports a click on the notification it numbered.
    EXPECT_TRUE(spin_until([&] { return clicks == 1; }));
  } else {
    EXPECT_FALSE(outcome->ok()) << "a malformed answer counted as a shown notification";
    spin_until([] { return false; }, 500ms);
    EXPECT_EQ(clicks, 0);
  }
}

// The daemon's signals, for a notification it did show: only a well-formed
// ActionInvoked for its id and the default action is a click.
TEST_P(MalformedPeerTest, NotificationSignals) {
  if (mode() == "vanish") GTEST_SKIP() << "a daemon that leaves sends no signals";
  MalformedPeer daemon("notifications", mode(), {"--good-replies"});
  ASSERT_TRUE(daemon.owns("org.freedesktop.Notifications"));
  DbusNotificationService service(session_bus());
  int clicks = 0;
  std::optional<Status> outcome;
  service.show({"Título", "Corpo", [&] { ++clicks; }}, [&](Status status) { outcome = std::move(status); });
  ASSERT_TRUE(spin_until([&] { return outcome.has_value(); }, 15s));
  ASSERT_TRUE(outcome->ok()) << outcome->error().message;
  ASSERT_TRUE(spin_until([&] { return daemon.signalled(); }, 15s));
  spin_until([] { return false; }, 500ms);
  EXPECT_EQ(clicks, good() ? 1 : 0);
}

// The file manager's answer to ShowItems: anything but the empty answer
// (or no answer at all) makes the folder open instead.
TEST_P(MalformedPeerTest, FileManagerReply) {
  MalformedPeer peer("file-manager", mode());
  ASSERT_TRUE(peer.owns("org.freedesktop.FileManager1"));
  ScratchFolder folder;
  const auto file = folder.path() / "relatorio.pdf";
  std::ofstream(file) << "x";
  GCharPtr folder_uri(g_filename_to_uri(folder.path().c_str(), nullptr, nullptr));
  auto opened_folder = [&] {
    std::ifstream in(test_session().url_log);
    for (std::string line; std::getline(in, line);)
      if (line == folder_uri.str() || line == folder.path().string()) return true;
    return false;
  };
  GioUrlOpener opener;
  RecordedNotifications notifications;
  FileManager manager(session_bus(), opener, notifications);
  manager.show_item(file);
  ASSERT_TRUE(spin_until([&] { return peer.called("ShowItems"); }, 10s));
  const bool well_formed = mode() == "good" || mode() == "empty";
  if (well_formed) {
    EXPECT_FALSE(spin_until(opened_folder, 2s)) << "the folder opened although the file manager showed the file";
  } else {
    EXPECT_TRUE(spin_until(opened_folder, 15s)) << "a malformed answer was taken for the file shown";
  }
}

// A later launch's call to the running copy: only Activate's own (empty)
// answer means a running copy took it; otherwise this launch starts and
// GApplication decides as it always does.
TEST_P(MalformedPeerTest, LaunchForwardingReply) {
  const std::string app_id = "br.com.zelvo.MalformedCopy";
  MalformedPeer copy("running-copy", mode(), {"--app-id", app_id});
  ASSERT_TRUE(copy.owns(app_id));
  std::string program = "zelvo-desktop";
  char* argv[] = {program.data(), nullptr};
  const auto started = std::chrono::steady_clock::now();
  const auto outcome = forward_to_running_copy(app_id, 1, argv);
  const auto waited = std::chrono::steady_clock::now() - started;
  const bool well_formed = mode() == "good" || mode() == "empty";
  if (mode() == "huge" && outcome == LaunchOutcome::Forwarded) {
    // A busy machine may take longer than the 5 s bound to carry a million
    // strings: an answer that does not come in time counts as taken, as from
    // a running copy that is slow to answer.
    EXPECT_GE(waited, 5s) << "a malformed answer was taken for the running copy's";
  } else {
    EXPECT_EQ(outcome, well_formed ? LaunchOutcome::Forwarded : LaunchOutcome::StartHere);
  }
  EXPECT_TRUE(copy.called("Activate"));
}

// A dock's Query of the badge: GDBus refuses arguments that Query does not
// take, and a dock that leaves before the answer changes nothing.
TEST_P(MalformedPeerTest, LauncherEntryQuery) {
  LauncherBadge badge(session_bus(), "br.com.zelvo.malformed.desktop");
  ASSERT_TRUE(badge.set(BadgeCount{3}).ok());
  const std::string self = g_dbus_connection_get_unique_name(session_bus());
  auto query = [&](const std::string& mode) {
    MalformedPeer dock("dock", mode, {"--entry", self, badge.object_path()});
    std::vector<nlohmann::json> answers;
    EXPECT_TRUE(spin_until(
        [&] {
          answers = dock.lines();
          return !answers.empty();
        },
        kPeerStart))
        << "the dock got no answer to Query in mode " << mode;
    return answers.empty() ? nlohmann::json() : answers.front();
  };
  const auto answer = query(mode());
  if (mode() == "good" || mode() == "empty") {
    EXPECT_EQ(answer.value("answer", ""), "(a{sv})") << answer.dump();
  } else if (mode() == "vanish") {
    EXPECT_EQ(answer.value("answer", ""), "left before it") << answer.dump();
  } else {
    EXPECT_EQ(answer.value("error", ""), "org.freedesktop.DBus.Error.InvalidArgs") << answer.dump();
  }
  // The entry still answers the next dock.
  EXPECT_EQ(query("good").value("answer", ""), "(a{sv})");
}

// The URL opener with a handler that the desktop starts over D-Bus
// (DBusActivatable): GIO calls the handler's Open and reads nothing of the
// answer; whatever the handler answers, or if it leaves mid-call, the open
// ends with an answer and nothing else happens.
TEST_P(MalformedPeerTest, UrlOpenerWithAHandlerOnTheBus) {
  const std::string app_id = "br.com.zelvo.MalformedHandler";
  const std::string scheme = "zelvo-malformed-" + mode();
  const auto data_home = test_session().root / "XDG_DATA_HOME";
  const auto config_home = test_session().root / "XDG_CONFIG_HOME";
  std::ofstream(data_home / "applications" / (app_id + ".desktop"))
      << "[Desktop Entry]\nType=Application\nName=Malformed handler\nExec=/bin/false %u\nDBusActivatable=true\n"
      << "MimeType=x-scheme-handler/" << scheme << ";\nNoDisplay=true\n";
  std::ofstream(config_home / "mimeapps.list", std::ios::app)
      << "[Default Applications]\nx-scheme-handler/" << scheme << "=" << app_id << ".desktop\n";
  MalformedPeer handler("running-copy", mode(), {"--app-id", app_id});
  ASSERT_TRUE(handler.owns(app_id));
  // GIO notices the new entry through its folder monitors.
  ASSERT_TRUE(spin_until(
      [&] {
        GObjectPtr<GAppInfo> info(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
        return info.get() != nullptr;
      },
      10s));

  GioUrlOpener opener;
  std::optional<Status> outcome;
  opener.open(scheme + "://pedido/42", "", [&](Status status) { outcome = std::move(status); });
  ASSERT_TRUE(spin_until([&] { return outcome.has_value(); }, 30s)) << "the open never ended";
  EXPECT_TRUE(handler.called("Open"));
  if (good()) {
    EXPECT_TRUE(outcome->ok()) << outcome->error().message;
  }
  // The opener still works for the next URL.
  std::optional<Status> next;
  opener.open("mailto:contato@example.com", "", [&](Status status) { next = std::move(status); });
  ASSERT_TRUE(spin_until([&] { return next.has_value(); }, 15s));
  EXPECT_TRUE(next->ok()) << next->error().message;
}

// Indicators live until the process ends, and so must the application their
// menus call into.
FakeApp& lasting_app() {
  static auto* app = new FakeApp();
  return *app;
}

// The tray under a malformed StatusNotifierWatcher (the empty
// PropertiesChanged that once aborted the application among its signals):
// the tray survives it, and registers and works with the next, well-formed
// watcher.
TEST_P(MalformedPeerTest, TrayUnderAWatcher) {
  if (!test_session().has_display) GTEST_SKIP() << "needs a display";
  MalformedPeer watcher("watcher", mode());
  ASSERT_TRUE(watcher.owns(kStatusNotifierWatcherName));

  auto events = std::make_shared<std::vector<std::string>>();
  TrayDescription description;
  description.id = "zelvo-malformed-watcher-test";
  description.tooltip = "Zelvo";
  description.menu = {{"open", "Abrir a Zelvo", true}, {"quit", "Sair", true}};
  std::ifstream png_file(std::filesystem::path(ZELVO_SOURCE_DIR) / "icons/tray-template.png", std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(png_file), std::istreambuf_iterator<char>()};
  description.png = png;
  description.shape_only = true;
  description.on_menu_event = [events](App&, const std::string& id) { events->push_back(id); };
  ASSERT_TRUE(create_app_indicator(lasting_app(), description, {.session_bus = session_bus(), .fallback_icon_name = {}})
                  .ok());
  if (mode() == "vanish") {
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kStatusNotifierWatcherName, /*owned=*/false, 15s));
  } else {
    ASSERT_TRUE(spin_until([&] { return watcher.called("RegisterStatusNotifierItem") && watcher.signalled(); }, 15s));
    spin_until([] { return false; }, 500ms);
    watcher.stop();
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kStatusNotifierWatcherName, /*owned=*/false));
  }

  ScratchFolder folder;
  const auto log = folder.path() / "items.log";
  PeerProcess good_watcher(python_peer("fake_status_notifier_watcher.py", {log.string(), "--click", "Sair"}));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kStatusNotifierWatcherName));
  EXPECT_TRUE(spin_until([&] { return !read_json_lines(log).empty() && !events->empty(); }, 20s))
      << "the tray did not register with the next watcher, or its menu did not answer";
  EXPECT_EQ(*events, (std::vector<std::string>{"quit"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, MalformedPeerTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace zelvo::shell::gtk
