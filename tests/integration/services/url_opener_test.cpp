#include "shell/gtk/desktop/url_opener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peer_process.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

std::vector<std::string> recorded_urls() {
  std::vector<std::string> urls;
  std::ifstream in(test_session().url_log);
  for (std::string line; std::getline(in, line);) urls.push_back(line);
  return urls;
}

// Opens the URL and runs the main loop until the opener answers.
Status open_and_wait(GioUrlOpener& opener, const std::string& url, std::string_view source) {
  std::optional<Status> answer;
  opener.open(url, source, [&](Status status) { answer = std::move(status); });
  if (!spin_until([&] { return answer.has_value(); })) return make_error("no answer");
  return *answer;
}

TEST(GioUrlOpenerTest, TheDefaultHandlerReceivesTheExactUrl) {
  GioUrlOpener opener;
  const std::vector<std::string> urls = {
      "https://example.com/a%20b?q=1&r=%C3%A7#frag",
      "http://127.0.0.1:18431/panel",
      "mailto:suporte@example.com?subject=Ol%C3%A1",
      "tel:+5511999990000",
      "sms:+5511999990000?body=oi",
      "whatsapp://send?phone=5511999990000&text=oi%20tudo",
  };
  int window = 0;
  for (const auto& url : urls) {
    // Each from a window of its own: one window may open only a few at once.
    Status status = open_and_wait(opener, url, "window-" + std::to_string(window++));
    ASSERT_TRUE(status.ok()) << url << ": " << status.error().message;
    // The handler runs as its own process; wait for its line.
    std::vector<std::string> seen;
    EXPECT_TRUE(spin_until([&] {
      seen = recorded_urls();
      return !seen.empty() && seen.back() == url;
    })) << url;
  }
  EXPECT_EQ(recorded_urls(), urls);
}

TEST(GioUrlOpenerTest, NoHandlerPassesGiosErrorOn) {
  GioUrlOpener opener;
  Status status = open_and_wait(opener, "gopher-unhandled://example.com/", "main");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "Operation not supported");
}

TEST(GioUrlOpenerTest, AUrlWithANulByteIsRefused) {
  GioUrlOpener opener;
  Status status = open_and_wait(opener, std::string("https://a.example/\0evil", 23), "main");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("NUL"), std::string::npos);
}

TEST(GioUrlOpenerTest, AFloodFromOneWindowLaunchesOnlyTheBurst) {
  GioUrlOpener opener;
  const size_t before = recorded_urls().size();
  int launched = 0;
  int refused = 0;
  // Refusals answer at once, before open returns; launches answer later,
  // from the main loop.
  for (int i = 0; i < 300; ++i) {
    opener.open("mailto:flood-" + std::to_string(i) + "@example.com", "flood", [&](Status status) {
      ++(status.ok() ? launched : refused);
    });
  }
  EXPECT_EQ(refused, 297);
  EXPECT_TRUE(spin_until([&] { return launched + refused == 300; }));
  EXPECT_EQ(launched, 3);
  EXPECT_TRUE(spin_until([&] { return recorded_urls().size() == before + 3; }));
  // Another window keeps its own pace.
  EXPECT_TRUE(open_and_wait(opener, "mailto:other@example.com", "other").ok());
}

}  // namespace
}  // namespace zelvo::shell::gtk
