// Whether a StatusNotifier host is present, as the watcher on the bus says.

#include "shell/gtk/desktop/tray_host_watch.h"

#include <gtest/gtest.h>

#include <csignal>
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

TEST(TrayHostWatchTest, WithoutABusThereIsNoHost) {
  TrayHostWatch watch(nullptr);
  EXPECT_FALSE(watch.host_present());
}

}  // namespace
}  // namespace zelvo::shell::gtk
