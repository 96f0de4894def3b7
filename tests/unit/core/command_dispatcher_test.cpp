#include "core/command_dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_test_support.h"
#include "core/badge_command.h"
#include "core/hidden_pages.h"
#include "core/notification_limit.h"
#include <nlohmann/json.hpp>

namespace zelvo {
namespace {

using testing::call_command;
using testing::FakeApp;
using testing::PageAnswer;
using Lines = std::vector<std::string>;

shell::Arguments json(std::string text) { return shell::Arguments{std::move(text)}; }

const PageAnswer kNull{true, "null"};
PageAnswer rejected(const std::string& quoted_text) { return {false, quoted_text}; }

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    app.add_window("main");
    app.add_window("backoffice");
    app.log()->clear();
  }
  FakeApp app;
};

TEST_F(DispatcherTest, NamesMustMatchWhole) {
  const char* names[] = {"Set_badge", "SET_BADGE", "set_badge ", " set_badge", "set-badge", "notify\n",
                         "Notify",    "open-outside", "open_outsid", "", "shell:print"};
  for (const char* name : names) {
    auto outcome = call_command(app, name, json(R"({"count": 1, "title": "t", "body": "b", "url": "https://a.b"})"));
    EXPECT_FALSE(outcome->handled) << "`" << name << "`";
    EXPECT_TRUE(outcome->answers.empty()) << "`" << name << "`";
  }
  // Nothing ran: only the calling window was looked up.
  for (const auto& line : app.log()->commands()) ADD_FAILURE() << line;
}

struct BadgeCase {
  const char* arguments;
  Lines shell_calls;
  PageAnswer answer;
};

TEST_F(DispatcherTest, SetBadge) {
  const BadgeCase cases[] = {
      {R"({"count": 1})", {"badge: count 1"}, kNull},
      {R"({"count": 12})", {"badge: count 12"}, kNull},
      {R"({"count": 100000})", {"badge: count 100000"}, kNull},
      {R"({"count": 9223372036854775807})", {"badge: count 9223372036854775807"}, kNull},
      {R"({"count": 0})", {"badge: none"}, kNull},
      {R"({"count": -5})", {"badge: none"}, kNull},
      {R"({"count": -9223372036854775808})", {"badge: none"}, kNull},
      {R"({"count": null})", {"badge: mark"}, kNull},
      {R"({})", {"badge: mark"}, kNull},
      {R"({"count": 1.5})", {}, {false, ""}},
      {R"({"count": "12"})", {}, {false, ""}},
      {R"({"count": true})", {}, {false, ""}},
      {R"({"count": 9223372036854775808})", {}, {false, ""}},
  };
  for (const auto& c : cases) {
    auto outcome = call_command(app, "set_badge", json(c.arguments));
    EXPECT_TRUE(outcome->handled) << c.arguments;
    EXPECT_EQ(app.log()->take_commands(), c.shell_calls) << c.arguments;
    ASSERT_EQ(outcome->answers.size(), 1u) << c.arguments;
    const PageAnswer& answer = outcome->answers.front();
    EXPECT_EQ(answer.ok, c.answer.ok) << c.arguments;
    if (c.answer.ok) {
      EXPECT_EQ(answer.json, c.answer.json) << c.arguments;
    } else {
      EXPECT_EQ(answer.json.rfind("\"argumento `count` inválido para o comando `set_badge`: ", 0), 0u) << answer.json;
    }
  }
}

TEST_F(DispatcherTest, SetBadgeSequenceThreeNullZero) {
  for (const char* arguments : {R"({"count": 3})", R"({"count": null})", R"({"count": 0})"}) {
    EXPECT_EQ(call_command(app, "set_badge", json(arguments))->answers, std::vector<PageAnswer>{kNull});
  }
  EXPECT_EQ(app.log()->commands(),
            (Lines{"badge: count 3", "badge: mark", "badge: none"}));
}

TEST_F(DispatcherTest, SetBadgePassesTheShellsErrorOn) {
  app.badge_service.failure_text = "the dock is gone";
  auto outcome = call_command(app, "set_badge", json(R"({"count": 2})"));
  EXPECT_TRUE(outcome->handled);
  EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{rejected("\"the dock is gone\"")});
}

TEST_F(DispatcherTest, SetBadgeFromEitherWindowSetsTheApplicationsBadge) {
  auto outcome = call_command(app, "set_badge", json(R"({"count": 2})"), "backoffice");
  EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{kNull});
  EXPECT_EQ(app.log()->commands(), Lines{"badge: count 2"});
}

TEST_F(DispatcherTest, SetBadgeWithoutAWindowIsRefused) {
  auto outcome = call_command(app, "set_badge", json(R"({"count": 2})"), "gone");
  EXPECT_TRUE(outcome->handled);
  ASSERT_EQ(outcome->answers.size(), 1u);
  EXPECT_FALSE(outcome->answers.front().ok);
  EXPECT_TRUE(app.log()->commands().empty());
}

TEST_F(DispatcherTest, NotifyAnswersWhenTheServiceDoes) {
  app.notification_service.answer = testing::FakeNotifications::Answer::Later;
  auto outcome = call_command(app, "notify", json(R"({"title": "Nova venda", "body": "Pedido 42"})"));
  EXPECT_TRUE(outcome->handled);
  EXPECT_TRUE(outcome->answers.empty());  // not before the service has answered
  ASSERT_EQ(app.notification_service.pending(), 1u);
  app.notification_service.answer_pending(Status{});
  EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{kNull});
  EXPECT_EQ(app.log()->commands(), Lines{"notifications: show \"Nova venda\" \"Pedido 42\""});
}

TEST_F(DispatcherTest, AClickOnThePagesNotificationBringsTheApplicationForward) {
  app.state().manage(std::make_shared<HiddenPages>());
  app.window("backoffice")->visible = false;
  app.window("main")->visible = false;
  auto outcome = call_command(app, "notify", json(R"({"title": "Nova venda", "body": "Pedido 42"})"));
  EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{kNull});
  ASSERT_EQ(app.notification_service.shown.size(), 1u);
  const shell::Notification& notification = app.notification_service.shown[0];
  ASSERT_TRUE(notification.on_click);
  app.log()->clear();
  // What the tray's open item does: the hidden panel comes back, in front.
  notification.on_click();
  EXPECT_EQ(app.log()->take_commands(), (Lines{"main: unminimize", "main: show", "main: set_focus"}));
}

TEST_F(DispatcherTest, NotifyPassesTheServicesErrorOn) {
  app.notification_service.result = make_error("GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: no daemon");
  auto outcome = call_command(app, "notify", json(R"({"title": "", "body": ""})"));
  EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{rejected(
                                  "\"GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: no daemon\"")});
  EXPECT_EQ(app.log()->commands(), Lines{"notifications: show \"\" \"\""});
}

TEST_F(DispatcherTest, NotifyShortensTitleAndBody) {
  const std::string title(121, 't');
  const std::string body(401, 'b');
  auto outcome = call_command(app, "notify", json(R"({"title": ")" + title + R"(", "body": ")" + body + R"("})"));
  EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{kNull});
  ASSERT_EQ(app.notification_service.shown.size(), 1u);
  EXPECT_EQ(app.notification_service.shown[0].title, std::string(120, 't'));
  EXPECT_EQ(app.notification_service.shown[0].body, std::string(400, 'b'));
}

TEST_F(DispatcherTest, NotifyWithBadArgumentsShowsNothing) {
  for (const char* arguments : {R"({"title": "t"})", R"({"title": null, "body": "b"})", R"({"body": "b"})"}) {
    auto outcome = call_command(app, "notify", json(arguments));
    EXPECT_TRUE(outcome->handled);
    ASSERT_EQ(outcome->answers.size(), 1u) << arguments;
    EXPECT_FALSE(outcome->answers.front().ok) << arguments;
  }
  EXPECT_TRUE(app.notification_service.shown.empty());
}

// Each step: at `ms` after the start, `count` notify calls from the window
// `label`; the answers as "o" (shown) and "x" (refused by the limit with
// its own text).
struct LimitStep {
  int ms;
  const char* label;
  int count;
  const char* answers;
};

TEST_F(DispatcherTest, NotificationsArePacedPerWindow) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    std::vector<LimitStep> steps;
  };
  const Case cases[] = {
      {"ten at once, then none until a second has passed",
       {{0, "main", 12, "ooooooooooxx"}, {999, "main", 1, "x"}, {1000, "main", 2, "ox"}}},
      {"then one a second",
       {{0, "main", 10, "oooooooooo"}, {1000, "main", 1, "o"}, {1500, "main", 1, "x"}, {2000, "main", 1, "o"}}},
      {"each window has a limit of its own",
       {{0, "main", 11, "oooooooooox"}, {0, "backoffice", 11, "oooooooooox"}}},
      {"a quiet window gets its whole burst back",
       {{0, "main", 10, "oooooooooo"}, {20000, "main", 11, "oooooooooox"}}},
  };
  for (const auto& c : cases) {
    const auto start = CommandDispatcher::Clock::time_point{} + 1000s;
    auto now = start;
    CommandDispatcher dispatcher([&now] { return now; });
    testing::FakeApp fresh;
    fresh.add_window("main");
    fresh.add_window("backoffice");
    for (const auto& step : c.steps) {
      now = start + std::chrono::milliseconds(step.ms);
      std::string answers;
      for (int i = 0; i < step.count; ++i) {
        const size_t shown_before = fresh.notification_service.shown.size();
        auto outcome = call_command(dispatcher, fresh, "notify", json(R"({"title": "t", "body": "b"})"), step.label);
        ASSERT_EQ(outcome->answers.size(), 1u) << c.what;
        const bool shown = fresh.notification_service.shown.size() > shown_before;
        if (outcome->answers.front().ok && shown) {
          answers += 'o';
        } else if (!outcome->answers.front().ok && !shown &&
                   outcome->answers.front().json == nlohmann::json(std::string(kNotificationLimitMessage)).dump()) {
          answers += 'x';
        } else {
          answers += '?';
        }
      }
      EXPECT_EQ(answers, step.answers) << c.what << " at " << step.ms << " ms in " << step.label;
    }
  }
}

TEST_F(DispatcherTest, ACallRefusedForItsArgumentsUsesUpNoNotification) {
  CommandDispatcher dispatcher([] { return CommandDispatcher::Clock::time_point{}; });
  for (int i = 0; i < 20; ++i) call_command(dispatcher, app, "notify", json(R"({"title": "t"})"));
  int shown = 0;
  for (int i = 0; i < 10; ++i) {
    auto outcome = call_command(dispatcher, app, "notify", json(R"({"title": "t", "body": "b"})"));
    if (!outcome->answers.empty() && outcome->answers.front().ok) ++shown;
  }
  EXPECT_EQ(shown, 10);
}

struct OutsideCase {
  const char* url;
  const char* handed_over;  // nullptr: nothing opened
  PageAnswer answer;
};

TEST_F(DispatcherTest, OpenOutside) {
  const OutsideCase cases[] = {
      {"https://example.com", "https://example.com/", kNull},
      {"HTTPS://Example.COM/a b?q=1#f", "https://example.com/a%20b?q=1#f", kNull},
      {"http://127.0.0.1:18431/panel", "http://127.0.0.1:18431/panel", kNull},
      {"MAILTO:ana@example.com", "mailto:ana@example.com", kNull},
      {"tel:+5511999999999", "tel:+5511999999999", kNull},
      {"sms:+5511999999999?body=oi", "sms:+5511999999999?body=oi", kNull},
      {"whatsapp://send?phone=5511999999999", "whatsapp://send?phone=5511999999999", kNull},
      {"", nullptr, rejected("\"endereço inválido\"")},
      {"/panel/orders", nullptr, rejected("\"endereço inválido\"")},
      {"https://", nullptr, rejected("\"endereço inválido\"")},
      {"ftp://example.com/file", nullptr, rejected("\"o app não abre endereços ftp:\"")},
      {"file:///etc/passwd", nullptr, rejected("\"o app não abre endereços file:\"")},
      {"JavaScript:alert(1)", nullptr, rejected("\"o app não abre endereços javascript:\"")},
      {"data:text/html,x", nullptr, rejected("\"o app não abre endereços data:\"")},
      {"about:blank", nullptr, rejected("\"o app não abre endereços about:\"")},
      {"zelvo://panel/x", nullptr, rejected("\"o app não abre endereços zelvo:\"")},
      {"mailtox:ana@example.com", nullptr, rejected("\"o app não abre endereços mailtox:\"")},
  };
  for (const auto& c : cases) {
    auto outcome = call_command(app, "open_outside", json(std::string(R"({"url": )") + "\"" + c.url + "\"}"));
    EXPECT_TRUE(outcome->handled) << c.url;
    EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{c.answer}) << c.url;
    const Lines expected = c.handed_over ? Lines{std::string("opener: open ") + c.handed_over} : Lines{};
    EXPECT_EQ(app.log()->take_commands(), expected) << c.url;
  }
}

TEST_F(DispatcherTest, OpenOutsidePassesTheOpenersErrorOn) {
  app.opener.failure_text = "Operation not supported";
  auto outcome = call_command(app, "open_outside", json(R"({"url": "tel:123"})"));
  EXPECT_EQ(outcome->answers, std::vector<PageAnswer>{rejected("\"Operation not supported\"")});
}

TEST(BadgeForCount, NoCountIsTheMarkAndNothingPositiveIsNoBadge) {
  const std::pair<std::optional<int64_t>, shell::Badge> cases[] = {
      {std::nullopt, shell::BadgeMark{}},
      {int64_t{0}, shell::NoBadge{}},
      {int64_t{-1}, shell::NoBadge{}},
      {std::numeric_limits<int64_t>::min(), shell::NoBadge{}},
      {int64_t{1}, shell::BadgeCount{1}},
      {int64_t{42}, shell::BadgeCount{42}},
      {std::numeric_limits<int64_t>::max(), shell::BadgeCount{std::numeric_limits<int64_t>::max()}},
  };
  for (const auto& [count, badge] : cases) {
    EXPECT_TRUE(badge_for(count) == badge) << (count ? std::to_string(*count) : "none");
  }
}

}  // namespace
}  // namespace zelvo
