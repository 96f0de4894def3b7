// Whether a StatusNotifier host is present, as the watcher on the bus says.

#include "shell/gtk/desktop/tray_host_watch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

TEST(TrayHostWatchTest, FollowsTheWatcherAndItsHost) {
  if (!session_bus()) GTEST_SKIP() << "needs a session bus";
  std::vector<bool> changes;
  TrayHostWatch watch(session_bus(), [&](bool present) { changes.push_back(present); });
  // No watcher on the bus: no host, and nothing changes while we look.
  EXPECT_FALSE(spin_until([&] { return watch.host_present(); }, 500ms));

  ScratchFolder folder;
  {
    PeerProcess watcher(python_peer("fake_status_notifier_watcher.py", {(folder.path() / "log").string()}));
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kStatusNotifierWatcherName));
    EXPECT_TRUE(spin_until([&] { return watch.host_present(); }));
  }
  // The watcher left the bus, and its host with it.
  EXPECT_TRUE(spin_until([&] { return !watch.host_present(); }));
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(TrayHostWatchTest, AWatcherWithoutAHostIsNoHostUntilOneRegisters) {
  if (!session_bus()) GTEST_SKIP() << "needs a session bus";
  ScratchFolder folder;
  PeerProcess watcher(
      python_peer("fake_status_notifier_watcher.py", {(folder.path() / "log").string(), "--no-host"}));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kStatusNotifierWatcherName));
  std::vector<bool> changes;
  TrayHostWatch watch(session_bus(), [&](bool present) { changes.push_back(present); });
  EXPECT_FALSE(spin_until([&] { return watch.host_present(); }, 1s));

  ::kill(watcher.pid(), SIGUSR1);
  EXPECT_TRUE(spin_until([&] { return watch.host_present(); }));
  EXPECT_EQ(changes, (std::vector<bool>{true}));
}

// A peer that owns a bus name until it is stopped.
std::vector<std::string> name_owner(const std::string& name) {
  return {"/usr/bin/python3", "-c",
          "import sys\n"
          "from gi.repository import Gio, GLib\n"
          "Gio.bus_own_name(Gio.BusType.SESSION, sys.argv[1], Gio.BusNameOwnerFlags.NONE, None, None, None)\n"
          "GLib.MainLoop().run()\n",
          name};
}

TEST(TrayHostWatchTest, AHostWithABusNameCountsOnlyWhileItsNameLives) {
  // KDE's watcher goes on saying that a host is registered after the host
  // (plasmashell) has ended; the host's own name tells.
  if (!session_bus()) GTEST_SKIP() << "needs a session bus";
  ScratchFolder folder;
  PeerProcess watcher(python_peer("fake_status_notifier_watcher.py", {(folder.path() / "log").string()}));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kStatusNotifierWatcherName));
  const std::string host_name = std::string(kStatusNotifierHostPrefix) + "4242";
  auto host = std::make_unique<PeerProcess>(name_owner(host_name));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), host_name.c_str()));

  std::vector<bool> changes;
  TrayHostWatch watch(session_bus(), [&](bool present) { changes.push_back(present); });
  EXPECT_TRUE(spin_until([&] { return watch.host_present(); }));

  host.reset();
  ASSERT_TRUE(wait_for_bus_name(session_bus(), host_name.c_str(), /*owned=*/false));
  EXPECT_TRUE(spin_until([&] { return !watch.host_present(); }));

  // The host comes back under a new name, and the watcher still says yes.
  const std::string new_host_name = std::string(kStatusNotifierHostPrefix) + "4343";
  PeerProcess new_host(name_owner(new_host_name));
  EXPECT_TRUE(spin_until([&] { return watch.host_present(); }));
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

TEST(TrayHostWatchTest, OtherNamesInTheNamespaceDoNotCount) {
  // A watcher that is its own host owns no host name: names of the same
  // namespace that are no host's change nothing.
  if (!session_bus()) GTEST_SKIP() << "needs a session bus";
  ScratchFolder folder;
  PeerProcess watcher(python_peer("fake_status_notifier_watcher.py", {(folder.path() / "log").string()}));
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kStatusNotifierWatcherName));
  TrayHostWatch watch(session_bus());
  ASSERT_TRUE(spin_until([&] { return watch.host_present(); }));
  {
    PeerProcess other(name_owner("org.kde.StatusNotifierItem-77-1"));
    ASSERT_TRUE(wait_for_bus_name(session_bus(), "org.kde.StatusNotifierItem-77-1"));
  }
  ASSERT_TRUE(wait_for_bus_name(session_bus(), "org.kde.StatusNotifierItem-77-1", /*owned=*/false));
  EXPECT_FALSE(spin_until([&] { return !watch.host_present(); }, 500ms));
}

TEST(TrayHostWatchTest, WithoutABusThereIsNoHost) {
  TrayHostWatch watch(nullptr);
  EXPECT_FALSE(watch.host_present());
}

}  // namespace
}  // namespace zelvo::shell::gtk
