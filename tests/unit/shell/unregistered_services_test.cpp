// The stand-ins for services the application did not register fail every
// call with a text that says which service is missing.

#include "shell/desktop/unregistered_services.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace zelvo::testing {
namespace {

TEST(UnregisteredServices, EveryCallFailsWithTheServicesName) {
  shell::UnregisteredNotifications notifications;
  std::optional<Status> shown;
  notifications.show({"title", "body"}, [&](Status status) { shown = status; });
  ASSERT_TRUE(shown.has_value());
  ASSERT_FALSE(shown->ok());
  EXPECT_EQ(shown->error().message, "o serviço de notificações não foi registrado");
  // A caller that does not listen is no problem.
  notifications.show({"title", "body"}, nullptr);

  shell::UnregisteredUrlOpener opener;
  Status opened;
  int answers = 0;
  opener.open("https://example.com/", "main", [&](Status status) {
    opened = std::move(status);
    ++answers;
  });
  EXPECT_EQ(answers, 1);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message, "o abridor de endereços não foi registrado");
}

}  // namespace
}  // namespace zelvo::testing
