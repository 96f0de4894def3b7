#pragma once

// The application icon's badge as the application sets it, from any thread:
// paced, so that a page that changes its counter in a loop cannot flood the
// session bus (a few updates go out at once, then at most one per
// kInterval, the latest value winning), and never lost: a value held back
// goes out when its turn comes, or at the latest when the service goes away
// with the application. The dock is told through LauncherBadge.

#include <chrono>
#include <cstddef>
#include <memory>

#include "shell/gtk/app/main_thread.h"
#include "shell/gtk/desktop/launcher_badge.h"
#include "shell/gtk/glib/source.h"
#include "shell/services.h"
#include "shell/support/latest_value_throttle.h"

namespace zelvo::shell::gtk {

class LauncherBadgeService final : public BadgeService {
 public:
  LauncherBadgeService(std::shared_ptr<MainThread> main_thread, std::unique_ptr<LauncherBadge> launcher);
  // Sends the value held back, if any. Main thread.
  ~LauncherBadgeService() override;
  LauncherBadgeService(const LauncherBadgeService&) = delete;
  LauncherBadgeService& operator=(const LauncherBadgeService&) = delete;

  Status set(Badge badge) override;

  static constexpr std::size_t kBurst = 4;
  static constexpr std::chrono::milliseconds kInterval{16};

 private:
  Status set_here(Badge badge);
  void send_held();
  void wake_at(std::chrono::steady_clock::time_point at);

  std::shared_ptr<MainThread> main_thread_;
  std::unique_ptr<LauncherBadge> launcher_;
  LatestValueThrottle<Badge> pace_;
  OneShotTimer wake_;
};

}  // namespace zelvo::shell::gtk
