#include "shell/gtk/desktop/badge_service.h"

#include <algorithm>
#include <utility>

namespace zelvo::shell::gtk {

LauncherBadgeService::LauncherBadgeService(std::shared_ptr<MainThread> main_thread,
                                           std::unique_ptr<LauncherBadge> launcher)
    : main_thread_(std::move(main_thread)),
      launcher_(std::move(launcher)),
      pace_(kBurst, kInterval, std::chrono::steady_clock::now()) {}

LauncherBadgeService::~LauncherBadgeService() {
  // The last badge a page set is shown even when its turn had not come.
  wake_.cancel();
  if (auto held = pace_.take_held()) (void)launcher_->set(*held);
}

Status LauncherBadgeService::set(Badge badge) {
  return main_thread_->call([this, badge = std::move(badge)]() mutable -> Status { return set_here(std::move(badge)); });
}

Status LauncherBadgeService::set_here(Badge badge) {
  const auto now = std::chrono::steady_clock::now();
  auto offer = pace_.offer(std::move(badge), now);
  if (offer.wake_at) wake_at(*offer.wake_at);
  if (offer.send_now) return launcher_->set(*offer.send_now);
  // Held back: it goes out with a later signal, and a failure then has no
  // caller left to tell; the next change tries again.
  return {};
}

void LauncherBadgeService::wake_at(std::chrono::steady_clock::time_point at) {
  auto delay = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now());
  wake_.start(std::max(delay, std::chrono::milliseconds(0)), [this] { send_held(); });
}

void LauncherBadgeService::send_held() {
  const auto now = std::chrono::steady_clock::now();
  if (auto due = pace_.due(now)) {
    (void)launcher_->set(*due);
    return;
  }
  if (pace_.held()) wake_at(pace_.wake_at(now));
}

}  // namespace zelvo::shell::gtk
