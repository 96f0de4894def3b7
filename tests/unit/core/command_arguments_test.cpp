#include "core/command_arguments.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace zelvo {
namespace {

shell::Arguments json(std::string text) { return shell::Arguments{std::move(text)}; }

struct CountCase {
  const char* arguments;
  std::optional<std::optional<int64_t>> decoded;  // nothing: refused
  const char* problem = "";                       // part of the refusal text
};

TEST(BadgeArguments, CountDecoding) {
  const CountCase cases[] = {
      {R"({"count": 3})", int64_t{3}},
      {R"({"count": 0})", int64_t{0}},
      {R"({"count": -5})", int64_t{-5}},
      {R"({"count": 9223372036854775807})", std::numeric_limits<int64_t>::max()},
      {R"({"count": -9223372036854775808})", std::numeric_limits<int64_t>::min()},
      {R"({"count": null})", std::optional<int64_t>{}},
      {R"({})", std::optional<int64_t>{}},
      {R"({"other": 4})", std::optional<int64_t>{}},
      {R"({"count": 9223372036854775808})", std::nullopt, "9223372036854775808"},
      {R"({"count": 18446744073709551616})", std::nullopt, "fração ou expoente"},
      {R"({"count": -9223372036854775809})", std::nullopt, "fração ou expoente"},
      {R"({"count": 1.5})", std::nullopt, "fração ou expoente"},
      {R"({"count": 2.0})", std::nullopt, "fração ou expoente"},
      {R"({"count": 1e2})", std::nullopt, "fração ou expoente"},
      {R"({"count": "12"})", std::nullopt, "um texto"},
      {R"({"count": true})", std::nullopt, "um booleano"},
      {R"({"count": []})", std::nullopt, "uma lista"},
      {R"({"count": {}})", std::nullopt, "um objeto"},
      {R"([3])", std::nullopt, "não um objeto"},
      {R"(3)", std::nullopt, "não um objeto"},
      {R"({"count": )", std::nullopt, "não são JSON válido"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_badge_arguments(json(c.arguments));
    if (c.decoded) {
      ASSERT_TRUE(decoded.ok()) << c.arguments << ": " << decoded.error().message;
      EXPECT_EQ(decoded->count, *c.decoded) << c.arguments;
    } else {
      ASSERT_FALSE(decoded.ok()) << c.arguments;
      const std::string& message = decoded.error().message;
      EXPECT_EQ(message.rfind("argumento `count` inválido para o comando `set_badge`: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << c.arguments << " -> " << message;
    }
  }
}

struct NotifyCase {
  const char* arguments;
  std::optional<NotifyArguments> decoded;
  const char* error = "";  // the whole refusal text
};

TEST(NotifyArguments, StringDecoding) {
  const NotifyCase cases[] = {
      {R"({"title": "Nova venda", "body": "Pedido 42"})", NotifyArguments{"Nova venda", "Pedido 42"}},
      {R"({"title": "", "body": ""})", NotifyArguments{"", ""}},
      {R"({"body": " b\n", "title": "\t", "tag": 7, "icon": null})", NotifyArguments{"\t", " b\n"}},
      {R"({"title": "t"})", std::nullopt, "falta o argumento obrigatório `body` do comando `notify`"},
      {R"({"body": "b"})", std::nullopt, "falta o argumento obrigatório `title` do comando `notify`"},
      // The first argument that fails ends decoding: title is reported, not body.
      {R"({})", std::nullopt, "falta o argumento obrigatório `title` do comando `notify`"},
      {R"({"title": null, "body": "b"})", std::nullopt,
       "argumento `title` inválido para o comando `notify`: esperava um texto, veio null"},
      {R"({"title": "t", "body": 5})", std::nullopt,
       "argumento `body` inválido para o comando `notify`: esperava um texto, veio um inteiro"},
      {R"({"title": ["t"], "body": "b"})", std::nullopt,
       "argumento `title` inválido para o comando `notify`: esperava um texto, veio uma lista"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_notify_arguments(json(c.arguments));
    if (c.decoded) {
      ASSERT_TRUE(decoded.ok()) << c.arguments << ": " << decoded.error().message;
      EXPECT_EQ(decoded->title, c.decoded->title) << c.arguments;
      EXPECT_EQ(decoded->body, c.decoded->body) << c.arguments;
    } else {
      ASSERT_FALSE(decoded.ok()) << c.arguments;
      EXPECT_EQ(decoded.error().message, c.error) << c.arguments;
    }
  }
}

TEST(OpenOutsideArguments, UrlIsARequiredString) {
  auto decoded = decode_open_outside_arguments(json(R"({"url": "https://example.com"})"));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->url, "https://example.com");
  EXPECT_EQ(decode_open_outside_arguments(json(R"({"url": ""})"))->url, "");

  auto missing = decode_open_outside_arguments(json(R"({"href": "https://example.com"})"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "falta o argumento obrigatório `url` do comando `open_outside`");
}

}  // namespace
}  // namespace zelvo
