#pragma once

// Stand-ins for the desktop services that the application did not register:
// each call fails with a text that says so.

#include "shell/services.h"

namespace zelvo::shell {

class UnregisteredNotifications final : public NotificationService {
 public:
  void show(Notification notification, std::function<void(Status)> done) override;
};

class UnregisteredUrlOpener final : public UrlOpener {
 public:
  void open(std::string url, std::string_view source, std::function<void(Status)> done) override;
};

}  // namespace zelvo::shell
