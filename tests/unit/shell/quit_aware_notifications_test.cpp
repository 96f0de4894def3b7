/*
 * Checks the wrapper that passes notifications on to another service and cuts their clicks off
 * once a shared flag says the application is quitting. The inner service here records what reaches
 * it, so the test can call the recorded click handlers itself, before and after the flag is set.
 */
#include "shell/desktop/quit_aware_notifications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zelvo::shell {
namespace {

// Keeps what it was asked to show and answers at once.
class KeptNotifications final : public NotificationService {
 public:
  // The wrapper owns this object, so the test reads the results through a vector of its own, which
  // must outlive the service.
  explicit KeptNotifications(std::vector<Notification>& shown) : shown_(shown) {}
  void show(Notification notification, std::function<void(Status)> done) override {
    shown_.push_back(std::move(notification));
    if (done) done(Status{});
  }

 private:
  std::vector<Notification>& shown_;
};

TEST(QuitAwareNotifications, ClicksReachTheApplicationOnlyUntilItStartsToQuit) {
  std::vector<Notification> shown;
  auto quitting = std::make_shared<std::atomic<bool>>(false);
  QuitAwareNotifications service(std::make_unique<KeptNotifications>(shown), quitting);

  int clicks = 0;
  int answers = 0;
  service.show({"Nova venda", "Pedido 42", [&] { ++clicks; }}, [&](const Status& status) {
    EXPECT_TRUE(status.ok());
    ++answers;
  });
  service.show({"sem clique", "corpo"}, [&](const Status&) { ++answers; });
  EXPECT_EQ(answers, 2);
  ASSERT_EQ(shown.size(), 2u);
  // Title and body pass unchanged; a notification without a click gets none.
  EXPECT_EQ(shown[0].title, "Nova venda");
  EXPECT_EQ(shown[0].body, "Pedido 42");
  EXPECT_FALSE(shown[1].on_click);
  ASSERT_TRUE(shown[0].on_click);

  shown[0].on_click();
  shown[0].on_click();
  EXPECT_EQ(clicks, 2);

  // The handler was recorded before the flag changed, so the flag has to be read at each click,
  // not when the notification is shown.
  quitting->store(true);
  shown[0].on_click();
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace zelvo::shell
