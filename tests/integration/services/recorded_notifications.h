#pragma once

// A notification service that keeps what it is asked to show instead of
// sending it, and reports every show as done.

#include <functional>
#include <utility>
#include <vector>

#include "shell/services.h"

namespace zelvo::testing {

class RecordedNotifications final : public shell::NotificationService {
 public:
  void show(shell::Notification notification, std::function<void(Status)> done) override {
    shown.push_back(std::move(notification));
    if (done) done({});
  }
  std::vector<shell::Notification> shown;
};

}  // namespace zelvo::testing
