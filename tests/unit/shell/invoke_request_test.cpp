// How the text that a page's relay posts is read as a command call: the
// address and name on their own, then the arguments, and the bounds on both.

#include "shell/invoke/invoke_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/invoke/invoke_limits.h"

namespace zelvo::testing {
namespace {

using shell::decode_invoke_arguments;
using shell::decode_invoke_request;

struct Header {
  std::string command;
  std::string page;
  std::string arguments;
};

TEST(InvokeRequest, ReadsTheAddressAndNameAndKeepsTheArgumentsUnread) {
  const std::string unreadable(shell::kUnreadableCallMessage);
  struct Case {
    std::string message;
    std::variant<Header, std::string> expected;  // the call, or the refusal text
  };
  const std::vector<Case> cases = {
      {"https://a.example/p\n\"echo\"\n", Header{"echo", "https://a.example/p", ""}},
      {"https://a.example/p\n\"echo\"\nj{\"n\":1}", Header{"echo", "https://a.example/p", R"(j{"n":1})"}},
      // The arguments line is not looked at here, however broken.
      {"p\n\"echo\"\nnot json\nat all", Header{"echo", "p", "not json\nat all"}},
      // A name with escapes is read as JSON; one without is taken as it stands.
      {"p\n\"sh\\u0065ll:print\"\n", Header{"shell:print", "p", ""}},
      {"p\n\"a\\\"b\"\n", Header{"a\"b", "p", ""}},
      {"p\n\"caf\xC3\xA9\"\n", Header{"caf\xC3\xA9", "p", ""}},
      // An empty command or page is still a call; the checks after this decide.
      {"\n\"\"\n", Header{"", "", ""}},
      // Not a call.
      {"", unreadable},
      {"p", unreadable},
      {"p\n\"echo\"", unreadable},
      {"p\necho\n", unreadable},
      {"p\n7\n", unreadable},
      {"p\nnull\n", unreadable},
      {"p\n\"echo\n\"\n", unreadable},
      {"p\n\"\n", unreadable},
      {"p\n\"a\"b\"\n", unreadable},
      {"p\n\"a\tb\"\n", unreadable},
      {"p\n\"\\ud800\"\n", unreadable},
      {"p\n\"caf\xC3(\"\n", unreadable},
      {"p\n\"\xFF\"\n", unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto request = decode_invoke_request(c.message);
    if (const auto* refusal = std::get_if<std::string>(&c.expected)) {
      ASSERT_FALSE(request.ok());
      EXPECT_EQ(request.error().message, *refusal);
      continue;
    }
    ASSERT_TRUE(request.ok()) << request.error().message;
    const auto& header = std::get<Header>(c.expected);
    EXPECT_EQ(request->command, header.command);
    EXPECT_EQ(request->page, header.page);
    EXPECT_EQ(request->arguments, header.arguments);
  }
}

TEST(InvokeRequest, RefusesACallLargerThanTheLimitBeforeReadingIt) {
  const std::string head = "https://a.example/p\n\"notify\"\nj\"";
  const std::string tail = "\"";
  struct Case {
    std::size_t size;  // of the whole message
    bool accepted;
  };
  const std::vector<Case> cases = {
      {shell::kMaxCallBytes - 1, true},
      {shell::kMaxCallBytes, true},
      {shell::kMaxCallBytes + 1, false},
      {10 * shell::kMaxCallBytes, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string message = head + std::string(c.size - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(message.size(), c.size);
    auto request = decode_invoke_request(message);
    EXPECT_EQ(request.ok(), c.accepted);
    if (!request.ok()) {
      EXPECT_EQ(request.error().message, shell::kCallTooLargeMessage);
    }
  }
  // A call that does not read but is too large is refused for its size.
  auto huge = decode_invoke_request(std::string(shell::kMaxCallBytes + 1, '{'));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().message, shell::kCallTooLargeMessage);
}

TEST(InvokeRequest, ReadsArguments) {
  struct Case {
    std::string line;
    std::optional<std::string> expected;  // the JSON text the command gets
  };
  const std::vector<Case> cases = {
      {"", std::string("{}")},
      {"jnull", std::string("{}")},
      {"j{}", std::string("{}")},
      // JSON text goes on as the bridge wrote it: the command decodes it.
      {R"(j{"n":1,"s":"x"})", std::string(R"({"n":1,"s":"x"})")},
      {"j[1,2]", std::string("[1,2]")},
      {R"(j"text")", std::string(R"("text")")},
      {"jnot json", std::string("not json")},
      // Not arguments: only JSON text is taken (a byte array line included).
      {"{}", std::nullopt},
      {R"({"args":{"n":1}})", std::nullopt},
      {"x{}", std::nullopt},
      {"b", std::nullopt},
      {"b[0,127,255]", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto arguments = decode_invoke_arguments(c.line);
    ASSERT_EQ(arguments.has_value(), c.expected.has_value());
    if (!arguments) continue;
    EXPECT_EQ(arguments->text, *c.expected);
  }
}

TEST(InvokeRequest, ErrorTextsShowAtMostSixtyFourBytesOfACommandName) {
  const std::string a63(63, 'a');
  const std::string a64(64, 'a');
  const std::string accent = "\xC3\xA9";  // é, two bytes
  const std::string euro = "\xE2\x82\xAC";  // €, three bytes
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"notify", "notify"},
      {a64, a64},
      {a64 + "b", a64 + "…"},
      {std::string(1 << 20, 'x'), std::string(64, 'x') + "…"},
      // A cut never splits a UTF-8 sequence.
      {std::string(62, 'a') + accent, std::string(62, 'a') + accent},
      {a63 + accent, a63 + "…"},
      {a63 + euro, a63 + "…"},
      {std::string(62, 'a') + euro, std::string(62, 'a') + "…"},
      {std::string(61, 'a') + euro + "b", std::string(61, 'a') + euro + "…"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(shell::shown_command_name(name), shown) << name;
}

}  // namespace
}  // namespace zelvo::testing
