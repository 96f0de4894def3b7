// How the GTK relay's per-call token is taken off the front of a call.

#include "shell/invoke/invoke_token.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using shell::split_invoke_token;

TEST(InvokeToken, SplitsOnlyAWellFormedTokenLine) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string message;
    std::optional<std::string> call;  // what is left for the call reader, or no split
  };
  const std::vector<Case> cases = {
      {token + "\n{\"command\":\"a\"}\n{}", "{\"command\":\"a\"}\n{}"},
      {token + "\n", ""},
      // Upper-case digits, a short or long token, no line feed: not a token.
      {"0123456789ABCDEF0123456789abcdef\n{}", std::nullopt},
      {token.substr(1) + "\n{}", std::nullopt},
      {token + "0\n{}", std::nullopt},
      {token, std::nullopt},
      {token + " {}", std::nullopt},
      {"", std::nullopt},
      {"\n" + token + "\n{}", std::nullopt},
      {"0123456789abcdef0123456789abcdeg\n{}", std::nullopt},
  };
  for (const auto& c : cases) {
    auto split = split_invoke_token(c.message);
    ASSERT_EQ(split.has_value(), c.call.has_value()) << c.message;
    if (!split) continue;
    EXPECT_EQ(split->token, token) << c.message;
    EXPECT_EQ(split->call, *c.call) << c.message;
  }
}

}  // namespace
}  // namespace zelvo::testing
