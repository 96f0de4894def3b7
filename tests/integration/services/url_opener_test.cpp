#include "shell/gtk/url_opener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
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
  for (const auto& url : urls) {
    Status status = opener.open(url);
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
  Status status = opener.open("gopher-unhandled://example.com/");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "Operation not supported");
}

TEST(GioUrlOpenerTest, AUrlWithANulByteIsRefused) {
  GioUrlOpener opener;
  Status status = opener.open(std::string_view("https://a.example/\0evil", 23));
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("NUL"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::shell::gtk
