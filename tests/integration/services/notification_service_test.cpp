#include "shell/gtk/desktop/notification_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "peer_process.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

constexpr const char* kDaemonName = "org.freedesktop.Notifications";

// Shows one notification and spins the loop until `done` has run.
std::optional<Status> show_and_wait(DbusNotificationService& service, Notification notification,
                                    std::chrono::milliseconds limit = 5s) {
  // Stays empty when the limit passes without a callback, so callers can tell "no answer" from an
  // answer that holds an error.
  std::optional<Status> outcome;
  service.show(std::move(notification), [&](Status status) { outcome = std::move(status); });
  spin_until([&] { return outcome.has_value(); }, limit);
  return outcome;
}

// Holds the scratch folder, the log path and the daemon of one test. Tests that need no daemon
// leave daemon_ null, and TearDown then has nothing to stop.
class NotificationServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!session_bus()) GTEST_SKIP() << "no session bus";
    log_ = folder_.path() / "notifications.log";
  }
  void TearDown() override {
    if (daemon_) {
      daemon_->stop();
      // The name must be free again, or the next test could find this daemon's name still owned
      // and go on before its own daemon is ready.
      ASSERT_TRUE(wait_for_bus_name(session_bus(), kDaemonName, /*owned=*/false));
    }
  }

  void start_daemon(std::vector<std::string> options) {
    // The script takes the log path as its first argument, ahead of the options: {"--markup"}
    // becomes {log, "--markup"}.
    options.insert(options.begin(), log_.string());
    daemon_ = std::make_unique<PeerProcess>(python_peer("fake_notification_daemon.py", options));
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kDaemonName));
  }

  ScratchFolder folder_;
  std::filesystem::path log_;
  std::unique_ptr<PeerProcess> daemon_;
};

// One notification and the texts that the daemon's log must show for it; name only labels
// failures.
struct TextCase {
  const char* name;
  std::string title;
  std::string body;
  std::string summary_seen;
  std::string body_seen;
};

// Needs a log with no earlier entries. Each show is answered before the next is sent, so line i of
// the log belongs to cases[i].
void expect_delivered(const std::vector<TextCase>& cases, const std::filesystem::path& log,
                      DbusNotificationService& service) {
  for (const auto& c : cases) {
    auto outcome = show_and_wait(service, {c.title, c.body});
    ASSERT_TRUE(outcome.has_value()) << c.name;
    EXPECT_TRUE(outcome->ok()) << c.name << ": " << (outcome->ok() ? "" : outcome->error().message);
  }
  auto lines = read_json_lines(log);
  // Stops here on a mismatch, because the loop below indexes lines by case number.
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(lines[i]["app_name"], "Zelvo") << cases[i].name;
    EXPECT_EQ(lines[i]["summary"], cases[i].summary_seen) << cases[i].name;
    EXPECT_EQ(lines[i]["body"], cases[i].body_seen) << cases[i].name;
  }
}

TEST_F(NotificationServiceTest, PlainTextDaemonGetsTheTextsAsWritten) {
  start_daemon({});
  DbusNotificationService service(session_bus());
  expect_delivered(
      {
          {"markup characters stay", "Nova <mensagem> & mais", "<b>Oi</b> & \"tchau\" 'x'", "Nova <mensagem> & mais",
           "<b>Oi</b> & \"tchau\" 'x'"},
          {"blanks and line breaks at the ends stay", "  título\n", "\n corpo \t", "  título\n", "\n corpo \t"},
          {"empty texts are sent as empty texts", "", "", "", ""},
          {"characters outside the BMP", "😀🎉", "ação ✓", "😀🎉", "ação ✓"},
      },
      log_, service);
}

// Only the body is escaped: the title "<b>título</b>" arrives with its tags, while a body of
// "&amp;" arrives as "&amp;amp;".
TEST_F(NotificationServiceTest, MarkupDaemonGetsTheBodyEscaped) {
  start_daemon({"--markup"});
  DbusNotificationService service(session_bus());
  expect_delivered(
      {
          {"tags and ampersand", "<b>título</b>", "<b>Oi</b> & <a href=\"x\">link</a>", "<b>título</b>",
           "&lt;b&gt;Oi&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;link&lt;/a&gt;"},
          {"an entity is escaped, not decoded", "t", "&amp; &lt;", "t", "&amp;amp; &amp;lt;"},
          {"plain text unchanged", "t", "só texto", "t", "só texto"},
      },
      log_, service);
}

// Every invalid byte becomes its own U+FFFD, so the cut-off pair E2 82 yields two of them. A NUL
// is replaced as well.
TEST_F(NotificationServiceTest, InvalidUtf8IsMadeValid) {
  start_daemon({});
  DbusNotificationService service(session_bus());
  // The literal is split after \x80 because a hex escape would otherwise take the following "cd"
  // as more digits. The explicit lengths keep the NUL bytes inside the strings.
  expect_delivered(
      {
          {"a stray continuation byte", "ab\x80" "cd", "ok", "ab\uFFFD" "cd", "ok"},
          {"a truncated sequence at the end", "fim\xC3", "x\xE2\x82", "fim\uFFFD", "x\uFFFD\uFFFD"},
          {"an overlong encoding", "\xC0\xAF", "\xFF", "\uFFFD\uFFFD", "\uFFFD"},
          {"a NUL byte", std::string("a\0b", 3), std::string("\0", 1), "a\uFFFD" "b", "\uFFFD"},
      },
      log_, service);
}

TEST_F(NotificationServiceTest, HangingDaemonAnswersAnErrorWithinTheBoundWithoutBlocking) {
  for (const char* hang : {"notify", "all"}) {
    SCOPED_TRACE(hang);
    start_daemon({"--hang", hang});
    const auto bound = 800ms;
    DbusNotificationService service(session_bus(), "Zelvo", bound);

    // A timer on the same loop must keep firing while the call is pending.
    int ticks = 0;
    // At 20 ms a free loop fits about 40 ticks into the 800 ms bound, so asking for 10 leaves room
    // for a slow machine.
    guint timer = g_timeout_add(
        20, +[](gpointer data) -> gboolean {
          ++*static_cast<int*>(data);
          return G_SOURCE_CONTINUE;
        },
        &ticks);
    auto started = std::chrono::steady_clock::now();
    auto outcome = show_and_wait(service, {"t", "b"}, 5s);
    auto waited = std::chrono::steady_clock::now() - started;
    // Removed before the assertions, since a failing ASSERT returns at once and the timer would go
    // on writing to the dead local ticks.
    g_source_remove(timer);

    ASSERT_TRUE(outcome.has_value()) << "no answer at all";
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().message, "the notification service did not answer in time");
    // Accepts 750 ms to 2300 ms: an earlier error would not come from the timeout, a later one
    // would break the bound.
    EXPECT_GE(waited, bound - 50ms);
    EXPECT_LT(waited, bound + 1500ms);
    EXPECT_GE(ticks, 10) << "the loop was blocked during the call";

    // The second pass starts a daemon under the same name, so this one has to leave the bus first.
    daemon_->stop();
    ASSERT_TRUE(wait_for_bus_name(session_bus(), kDaemonName, /*owned=*/false));
    daemon_.reset();
  }
}

TEST_F(NotificationServiceTest, NoDaemonPassesTheBusErrorOn) {
  ASSERT_TRUE(wait_for_bus_name(session_bus(), kDaemonName, /*owned=*/false));
  DbusNotificationService service(session_bus());
  auto outcome = show_and_wait(service, {"t", "b"});
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  // This is the bus's own error for a name with no owner and no service to activate. Only the
  // prefix is compared, as the rest is free text.
  EXPECT_TRUE(outcome->error().message.starts_with("GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: "))
      << outcome->error().message;
}

TEST_F(NotificationServiceTest, CapabilitiesAreAskedAgainAfterAFailure) {
  // The first notification finds no daemon; one that starts later must still
  // get its markup escaped, so the failed query cannot have been cached.
  DbusNotificationService service(session_bus());
  auto first = show_and_wait(service, {"t", "<i>1</i>"});
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->ok());
  start_daemon({"--markup"});
  auto second = show_and_wait(service, {"t", "<i>2</i>"});
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->ok());
  auto lines = read_json_lines(log_);
  // The first notification never reached a daemon, so the only line is the second one's.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["body"], "&lt;i&gt;2&lt;/i&gt;");
}

TEST_F(NotificationServiceTest, EveryNotificationNamesTheApplicationsEntryAndIcon) {
  start_daemon({});
  {
    // Installed: the icon goes by its name in the icon theme.
    DbusNotificationService service(session_bus(), "Zelvo", DbusNotificationService::kDefaultReplyTimeout,
                                    {.desktop_entry = "br.com.zelvo.desktop", .icon_name = "br.com.zelvo.desktop"});
    ASSERT_TRUE(show_and_wait(service, {"Título", " corpo\n"}).value_or(make_error("no answer")).ok());
    // The empty lambda does nothing when called, but its presence is enough to add the default
    // action.
    ASSERT_TRUE(show_and_wait(service, {"t", "b", [] {}}).value_or(make_error("no answer")).ok());
  }
  {
    // Run from the build tree: the icon goes by its file.
    DbusNotificationService service(
        session_bus(), "Zelvo", DbusNotificationService::kDefaultReplyTimeout,
        {.desktop_entry = "br.com.zelvo.desktop", .icon_uri = "file:///opt/zelvo/share/icons/zelvo.png"});
    ASSERT_TRUE(show_and_wait(service, {"t", "b"}).value_or(make_error("no answer")).ok());
  }
  {
    // Nothing to say: no hints, no icon.
    DbusNotificationService service(session_bus());
    ASSERT_TRUE(show_and_wait(service, {"t", "b"}).value_or(make_error("no answer")).ok());
  }
  auto lines = read_json_lines(log_);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]["app_name"], "Zelvo") << i;
    EXPECT_EQ(lines[i]["hints"]["desktop-entry"], "br.com.zelvo.desktop") << i;
  }
  // Title and body as they were; only the default action, for a body click.
  EXPECT_EQ(lines[0]["summary"], "Título");
  EXPECT_EQ(lines[0]["body"], " corpo\n");
  EXPECT_EQ(lines[0]["app_icon"], "br.com.zelvo.desktop");
  EXPECT_FALSE(lines[0]["hints"].contains("image-path"));
  EXPECT_TRUE(lines[0]["actions"].empty());
  // Actions travel as a flat list of key and label pairs, so two entries make one action.
  ASSERT_EQ(lines[1]["actions"].size(), 2u);
  EXPECT_EQ(lines[1]["actions"][0], "default");
  // An icon given by file leaves app_icon empty and travels in the image-path hint instead.
  EXPECT_EQ(lines[2]["app_icon"], "");
  EXPECT_EQ(lines[2]["hints"]["image-path"], "file:///opt/zelvo/share/icons/zelvo.png");
  EXPECT_EQ(lines[3]["app_icon"], "");
  EXPECT_TRUE(lines[3]["hints"].empty());
}

// Uses no fixture, so it runs even where there is no session bus.
TEST(NotificationServiceWithoutBusTest, EveryShowFailsWithAText) {
  DbusNotificationService service(nullptr);
  std::optional<Status> outcome;
  int calls = 0;
  service.show({"t", "b"}, [&](Status status) {
    ++calls;
    outcome = std::move(status);
  });
  // Spins the full 50 ms instead of stopping at the first answer, so that a second callback would
  // be counted too.
  spin_until([] { return false; }, 50ms);
  ASSERT_EQ(calls, 1);
  ASSERT_FALSE(outcome->ok());
  EXPECT_NE(outcome->error().message.find("session bus"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::shell::gtk
