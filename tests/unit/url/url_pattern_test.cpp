#include "url/pattern/url_pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace zelvo::url {
namespace {

// Dictionaries with one member, without designated initializers (which
// draw missing-initializer warnings for the members left out).
URLPatternInit init_with(std::optional<std::string> URLPatternInit::*member, std::string value) {
  URLPatternInit init;
  init.*member = std::move(value);
  return init;
}
URLPatternInit pathname_init(std::string value) { return init_with(&URLPatternInit::pathname, std::move(value)); }
URLPatternInit search_init(std::string value) { return init_with(&URLPatternInit::search, std::move(value)); }
URLPatternInit hostname_init(std::string value) { return init_with(&URLPatternInit::hostname, std::move(value)); }
URLPatternInit port_init(std::string value) { return init_with(&URLPatternInit::port, std::move(value)); }

URLPatternOptions ignoring_case() {
  URLPatternOptions options;
  options.ignore_case = true;
  return options;
}

URLPattern make_pattern(const URLPatternInput& input, URLPatternOptions options = {}) {
  auto pattern = URLPattern::create(input, std::nullopt, options);
  EXPECT_TRUE(pattern.ok()) << (pattern.ok() ? "" : pattern.error().message);
  return std::move(pattern).value();
}

// Both ways of matching must agree: the dictionary-free test(string) runs
// the full standard path, test(URL) the one the access check uses.
bool matches_both_ways(const URLPattern& pattern, const std::string& input) {
  auto by_string = pattern.test(URLPatternInput(input));
  EXPECT_TRUE(by_string.ok());
  auto parsed = URL::parse(input);
  EXPECT_TRUE(parsed.has_value()) << input;
  const bool by_url = parsed && pattern.test(*parsed);
  EXPECT_EQ(by_string.value_or(false), by_url) << "the two matching paths disagree on " << input;
  return by_url;
}

struct AccessCase {
  const char* pattern;
  const char* url;
  bool matches;
};

class AccessPatternTest : public testing::TestWithParam<AccessCase> {};

TEST_P(AccessPatternTest, MatchesExactlyTheOriginsPages) {
  const AccessCase& c = GetParam();
  const URLPattern pattern = make_pattern(std::string(c.pattern));
  EXPECT_EQ(matches_both_ways(pattern, c.url), c.matches) << c.pattern << " against " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Origins, AccessPatternTest,
    testing::Values(
        AccessCase{"https://zelvo.com.br/*", "https://zelvo.com.br/", true},
        AccessCase{"https://zelvo.com.br/*", "https://zelvo.com.br/panel", true},
        AccessCase{"https://zelvo.com.br/*", "https://zelvo.com.br/panel/orders?x=1#y", true},
        AccessCase{"https://zelvo.com.br/*", "https://ZELVO.com.br/panel", true},
        AccessCase{"https://zelvo.com.br/*", "https://zelvo.com.br:443/panel", true},
        AccessCase{"https://zelvo.com.br/*", "https://user:pw@zelvo.com.br/panel", true},
        AccessCase{"https://zelvo.com.br/*", "http://zelvo.com.br/", false},
        AccessCase{"https://zelvo.com.br/*", "https://zelvo.com.br:8443/", false},
        AccessCase{"https://zelvo.com.br/*", "https://backoffice.zelvo.com.br/", false},
        AccessCase{"https://zelvo.com.br/*", "https://zelvo.com.br.evil.example/", false},
        AccessCase{"https://zelvo.com.br/*", "https://evil.example/zelvo.com.br/", false},
        AccessCase{"https://zelvo.com.br/*", "https://evilzelvo.com.br/", false},
        AccessCase{"https://zelvo.com.br/*", "wss://zelvo.com.br/", false},
        AccessCase{"https://zelvo.com.br:443/*", "https://zelvo.com.br/panel", true},
        AccessCase{"https://zelvo.com.br:443/*", "https://zelvo.com.br:8443/panel", false},
        AccessCase{"http://127.0.0.1:18431/*", "http://127.0.0.1:18431/panel", true},
        AccessCase{"http://127.0.0.1:18431/*", "http://127.0.0.1:18431/", true},
        AccessCase{"http://127.0.0.1:18431/*", "http://127.0.0.1:18432/panel", false},
        AccessCase{"http://127.0.0.1:18431/*", "http://127.0.0.1/panel", false},
        AccessCase{"http://127.0.0.1:18431/*", "http://localhost:18431/", false},
        AccessCase{"http://127.0.0.1:18431/*", "https://127.0.0.1:18431/", false},
        AccessCase{"http://localhost:18432/*", "http://localhost:18432/", true},
        AccessCase{"http://localhost:18432/*", "http://localhost:18432/orders/7?tab=2", true},
        AccessCase{"http://localhost:18432/*", "http://localhost:18431/", false},
        AccessCase{"http://localhost:18432/*", "http://127.0.0.1:18432/", false},
        AccessCase{"http://localhost:18432/*", "http://localhost.evil.example:18432/", false}));

TEST(URLPatternTest, DefaultPortIsDroppedFromThePattern) {
  const URLPattern pattern = make_pattern(std::string("https://zelvo.com.br:443/*"));
  EXPECT_EQ(pattern.protocol(), "https");
  EXPECT_EQ(pattern.hostname(), "zelvo.com.br");
  EXPECT_EQ(pattern.port(), "");
  EXPECT_EQ(pattern.pathname(), "/*");
  EXPECT_FALSE(pattern.has_regexp_groups());
}

struct ComponentStringCase {
  const char* pattern;
  const char* protocol;
  const char* hostname;
  const char* port;
  const char* pathname;
  const char* search;
};

class ComponentStringTest : public testing::TestWithParam<ComponentStringCase> {};

TEST_P(ComponentStringTest, GettersAnswerTheCanonicalPatternStrings) {
  const ComponentStringCase& c = GetParam();
  const URLPattern pattern = make_pattern(std::string(c.pattern));
  EXPECT_EQ(pattern.protocol(), c.protocol);
  EXPECT_EQ(pattern.hostname(), c.hostname);
  EXPECT_EQ(pattern.port(), c.port);
  EXPECT_EQ(pattern.pathname(), c.pathname);
  EXPECT_EQ(pattern.search(), c.search);
}

INSTANTIATE_TEST_SUITE_P(
    Canonical, ComponentStringTest,
    testing::Values(
        ComponentStringCase{"HTTPS://Zelvo.COM.br/*", "https", "zelvo.com.br", "", "/*", "*"},
        ComponentStringCase{"http://127.0.0.1:18431/*", "http", "127.0.0.1", "18431", "/*", "*"},
        ComponentStringCase{"https://*.zelvo.com.br/:section/(\\d+)", "https", "*.zelvo.com.br", "",
                            "/:section/(\\d+)", "*"},
        ComponentStringCase{"https://zelvo.com.br/caf\xC3\xA9/*\\?q=*", "https", "zelvo.com.br", "",
                            "/caf%C3%A9/*", "q=*"},
        ComponentStringCase{"https://{www.}?zelvo.com.br/:a:b", "https", "{www.}?zelvo.com.br", "",
                            "/:a:b", "*"}));

TEST(URLPatternTest, IgnoreCaseAppliesToPathSearchAndHash) {
  const URLPattern sensitive = make_pattern(std::string("https://zelvo.com.br/panel/*"));
  const URLPattern insensitive = make_pattern(std::string("https://zelvo.com.br/panel/*"), ignoring_case());
  for (const char* input : {"https://zelvo.com.br/PANEL/x", "https://zelvo.com.br/Panel/"}) {
    EXPECT_FALSE(matches_both_ways(sensitive, input)) << input;
    EXPECT_TRUE(matches_both_ways(insensitive, input)) << input;
  }
  const URLPattern search_pattern = make_pattern(search_init("tab=Orders"), ignoring_case());
  EXPECT_TRUE(search_pattern.test(URLPatternInput(search_init("TAB=orders"))).value());
}

using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ExecCase {
  URLPatternInit pattern;
  std::string input;
  Groups pathname_groups;
};

class ExecGroupsTest : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecGroupsTest, AnswersNamedAndNumberedGroups) {
  const ExecCase& c = GetParam();
  const URLPattern pattern = make_pattern(c.pattern);
  auto result = pattern.exec(URLPatternInput(c.input));
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result->has_value()) << c.input;
  const URLPatternResult& match = **result;
  EXPECT_EQ(match.pathname.groups, c.pathname_groups);
  ASSERT_EQ(match.inputs.size(), 1u);
  EXPECT_EQ(std::get<std::string>(match.inputs[0]), c.input);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, ExecGroupsTest,
    testing::Values(
        ExecCase{pathname_init("/orders/:id"), "https://zelvo.com.br/orders/42", {{"id", "42"}}},
        ExecCase{pathname_init("/orders/:id/*"), "https://zelvo.com.br/orders/42/items/3", {{"id", "42"}, {"0", "items/3"}}},
        ExecCase{pathname_init("/orders/(\\d+)"), "https://zelvo.com.br/orders/42", {{"0", "42"}}},
        ExecCase{pathname_init("/orders/:id?"), "https://zelvo.com.br/orders", {{"id", std::nullopt}}},
        ExecCase{pathname_init("/files/:path+"), "https://zelvo.com.br/files/a/b/c", {{"path", "a/b/c"}}},
        ExecCase{pathname_init("/:a-:b"), "https://zelvo.com.br/x-y-z", {{"a", "x"}, {"b", "y-z"}}},
        ExecCase{pathname_init("/orders*?"), "https://zelvo.com.br/orders", {{"0", std::nullopt}}}));

TEST(URLPatternTest, ExecGroupsOfOtherComponents) {
  const URLPattern pattern = make_pattern(std::string("https://:sub.zelvo.com.br/*"));
  auto result = pattern.exec(URLPatternInput(std::string("https://backoffice.zelvo.com.br/x?y=1")));
  ASSERT_TRUE(result.ok() && result->has_value());
  EXPECT_EQ((*result)->hostname.input, "backoffice.zelvo.com.br");
  EXPECT_EQ((*result)->hostname.groups, (Groups{{"sub", "backoffice"}}));
  EXPECT_EQ((*result)->search.input, "y=1");
  EXPECT_EQ((*result)->search.groups, (Groups{{"0", "y=1"}}));
}

TEST(URLPatternTest, RelativeInputsResolveAgainstTheBaseURL) {
  const URLPattern pattern = make_pattern(std::string("https://zelvo.com.br/panel/*"));
  EXPECT_TRUE(pattern.test(URLPatternInput(std::string("orders")), "https://zelvo.com.br/panel/").value());
  EXPECT_FALSE(pattern.test(URLPatternInput(std::string("/orders")), "https://zelvo.com.br/panel/").value());
  auto result = pattern.exec(URLPatternInput(std::string("orders")), "https://zelvo.com.br/panel/");
  ASSERT_TRUE(result.ok() && result->has_value());
  EXPECT_EQ((*result)->inputs.size(), 2u);
}

TEST(URLPatternTest, BaseURLWithADictionaryIsAnError) {
  EXPECT_FALSE(URLPattern::create(pathname_init("/x"), "https://zelvo.com.br").ok());
  const URLPattern pattern = make_pattern(pathname_init("/x"));
  EXPECT_FALSE(pattern.test(URLPatternInput(pathname_init("/x")), "https://zelvo.com.br").ok());
}

TEST(URLPatternTest, UnparsableInputsDoNotMatch) {
  const URLPattern pattern = make_pattern(URLPatternInit{});
  EXPECT_FALSE(pattern.test(URLPatternInput(std::string("not a url"))).value());
  EXPECT_FALSE(pattern.test(URLPatternInput(port_init("99999"))).value());
}

struct ConstructionErrorCase {
  URLPatternInput input;
  const char* why;
};

class ConstructionErrorTest : public testing::TestWithParam<ConstructionErrorCase> {};

TEST_P(ConstructionErrorTest, IsRefused) {
  EXPECT_FALSE(URLPattern::create(GetParam().input).ok()) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Invalid, ConstructionErrorTest,
    testing::Values(
        ConstructionErrorCase{std::string("/relative/*"), "a relative pattern without a base URL"},
        ConstructionErrorCase{std::string("https://zelvo.com.br/(unclosed"), "an unclosed group"},
        ConstructionErrorCase{pathname_init("/:id/:id"), "a repeated group name"},
        ConstructionErrorCase{pathname_init("/((?<=a)b)"), "lookbehind"},
        ConstructionErrorCase{pathname_init("/(\\p{L}+)"), "property escapes"},
        ConstructionErrorCase{pathname_init("/((?:a)\\1)"), "backreferences"},
        ConstructionErrorCase{pathname_init("/(\\H)"), "an unknown escape"},
        ConstructionErrorCase{pathname_init("/(a{2000})"), "a repeat count beyond the limit"},
        ConstructionErrorCase{pathname_init("/((?:(?:a{900}){900}){900})"),
                              "an expression that expands beyond the limit"},
        ConstructionErrorCase{hostname_init("bad host"), "a hostname the host parser refuses"},
        ConstructionErrorCase{port_init("100000"), "a port out of range"}));

struct RegexpCase {
  const char* pathname;
  const char* input;
  bool matches;
};

class RegexpTranslationTest : public testing::TestWithParam<RegexpCase> {};

TEST_P(RegexpTranslationTest, KeepsTheMeaningOfTheExpression) {
  const RegexpCase& c = GetParam();
  const URLPattern pattern = make_pattern(pathname_init(c.pathname));
  EXPECT_EQ(pattern.test(URLPatternInput(pathname_init(c.input))).value(), c.matches)
      << c.pathname << " against " << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Features, RegexpTranslationTest,
    testing::Values(RegexpCase{"/([[a-z]--[aeiou]])", "/b", true}, RegexpCase{"/([[a-z]--[aeiou]])", "/e", false},
                    RegexpCase{"/([\\d&&[0-4]])", "/3", true}, RegexpCase{"/([\\d&&[0-4]])", "/7", false},
                    RegexpCase{"/([^[a-c][x-z]])", "/d", true}, RegexpCase{"/([^[a-c][x-z]])", "/y", false},
                    RegexpCase{"/(\\u{e9}+)", "/%C3%A9", false}, RegexpCase{"/(x(?<n>y))", "/xy", true},
                    RegexpCase{"/((?!admin)[a-z]+)", "/orders", true},
                    RegexpCase{"/((?!admin)[a-z]+)", "/admin", false},
                    RegexpCase{"/(a|b)", "/b", true}, RegexpCase{"/(a|b)", "/ab", false},
                    RegexpCase{"/(\\x41\\u0042)", "/AB", true}));

struct CatastrophicCase {
  const char* pathname;
  const char* matching;  // an input the pattern matches
};

class CatastrophicPatternTest : public testing::TestWithParam<CatastrophicCase> {};

// Nested or overlapping quantifiers backtrack exponentially in a depth-first
// engine; the matcher must answer at once. Without the bounded engine these
// would not end.
TEST_P(CatastrophicPatternTest, DoesNotBacktrackCatastrophically) {
  const URLPattern pattern = make_pattern(pathname_init(GetParam().pathname));
  const std::string input = "/" + std::string(40, 'a') + "c";
  EXPECT_FALSE(pattern.test(URLPatternInput(pathname_init(input))).value()) << GetParam().pathname;
  EXPECT_TRUE(pattern.test(URLPatternInput(pathname_init(GetParam().matching))).value()) << GetParam().pathname;
}

INSTANTIATE_TEST_SUITE_P(NestedQuantifiers, CatastrophicPatternTest,
                         testing::Values(CatastrophicCase{"/((?:a+)+)b", "/aaab"},
                                         CatastrophicCase{"/((?:a*)*)b", "/aab"},
                                         CatastrophicCase{"/((?:a|a)*)b", "/aab"},
                                         CatastrophicCase{"/((?:(?:a*)*)*)b", "/ab"}));

// A depth-first engine recurses once per character of a long component.
TEST(URLPatternTest, LongInputsMatchWithoutDeepRecursion) {
  const URLPattern pattern = make_pattern(pathname_init("/:a(.*)x"));
  const std::string input = "/" + std::string(50000, 'y') + "x";
  EXPECT_TRUE(pattern.test(URLPatternInput(pathname_init(input))).value());
}

TEST(URLPatternTest, CopiesMatchIndependently) {
  URLPattern original = make_pattern(std::string("https://zelvo.com.br/*"));
  URLPattern copy = original;
  original = make_pattern(std::string("http://localhost:18432/*"));
  EXPECT_TRUE(matches_both_ways(copy, "https://zelvo.com.br/panel"));
  EXPECT_FALSE(matches_both_ways(original, "https://zelvo.com.br/panel"));
  EXPECT_EQ(copy.hostname(), "zelvo.com.br");
}

}  // namespace
}  // namespace zelvo::url
