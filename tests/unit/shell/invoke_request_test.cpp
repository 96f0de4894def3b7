// How the text that a page's relay posts is read as a command call.

#include "shell/invoke_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelvo::testing {
namespace {

using shell::ByteArguments;
using shell::decode_invoke_request;
using shell::JsonArguments;

struct Expected {
  std::string command;
  std::string page;
  std::variant<std::string, std::vector<uint8_t>> arguments;  // JSON text or bytes
};

TEST(InvokeRequest, ReadsCommandPageAndArguments) {
  const std::string page = R"("page":"https://a.example/p")";
  struct Case {
    std::string message;
    std::optional<Expected> expected;
  };
  const std::vector<Case> cases = {
      {R"({"command":"echo",)" + page + "}", Expected{"echo", "https://a.example/p", "{}"}},
      {R"({"command":"echo",)" + page + R"(,"args":null})", Expected{"echo", "https://a.example/p", "{}"}},
      {R"({"command":"echo",)" + page + R"(,"args":{"n":1,"s":"x"}})",
       Expected{"echo", "https://a.example/p", R"({"n":1,"s":"x"})"}},
      {R"({"command":"echo",)" + page + R"(,"args":[1,2]})", Expected{"echo", "https://a.example/p", "[1,2]"}},
      {R"({"command":"echo",)" + page + R"(,"args":"text"})", Expected{"echo", "https://a.example/p", R"("text")"}},
      {R"({"command":"up",)" + page + R"(,"bytes":[0,127,255]})",
       Expected{"up", "https://a.example/p", std::vector<uint8_t>{0, 127, 255}}},
      {R"({"command":"up",)" + page + R"(,"bytes":[]})", Expected{"up", "https://a.example/p", std::vector<uint8_t>{}}},
      // Bytes win over an argument object; a "bytes" that is no array is ignored.
      {R"({"command":"up",)" + page + R"(,"bytes":[7],"args":{"a":1}})",
       Expected{"up", "https://a.example/p", std::vector<uint8_t>{7}}},
      {R"({"command":"up",)" + page + R"(,"bytes":"7","args":{"a":1}})",
       Expected{"up", "https://a.example/p", R"({"a":1})"}},
      // An empty command or page is still a call; the checks after this decide.
      {R"({"command":"","page":""})", Expected{"", "", "{}"}},
      // Not a call.
      {"", std::nullopt},
      {"not json", std::nullopt},
      {R"(["echo"])", std::nullopt},
      {R"("echo")", std::nullopt},
      {R"({"command":"echo"})", std::nullopt},
      {R"({"page":"https://a.example/p"})", std::nullopt},
      {R"({"command":7,)" + page + "}", std::nullopt},
      {R"({"command":"echo","page":null})", std::nullopt},
      {R"({"command":"up",)" + page + R"(,"bytes":[256]})", std::nullopt},
      {R"({"command":"up",)" + page + R"(,"bytes":[-1]})", std::nullopt},
      {R"({"command":"up",)" + page + R"(,"bytes":[1.5]})", std::nullopt},
      {R"({"command":"up",)" + page + R"(,"bytes":["1"]})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto request = decode_invoke_request(c.message);
    ASSERT_EQ(request.has_value(), c.expected.has_value());
    if (!request) continue;
    EXPECT_EQ(request->command, c.expected->command);
    EXPECT_EQ(request->page, c.expected->page);
    if (const auto* json = std::get_if<std::string>(&c.expected->arguments)) {
      const auto* got = std::get_if<JsonArguments>(&request->arguments);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->text, *json);
    } else {
      const auto* got = std::get_if<ByteArguments>(&request->arguments);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->bytes, std::get<std::vector<uint8_t>>(c.expected->arguments));
    }
  }
}

}  // namespace
}  // namespace zelvo::testing
