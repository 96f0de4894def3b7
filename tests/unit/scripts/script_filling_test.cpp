/*
 * Checks the scripts that are filled with origins, a version and numbers before use. It works on
 * three levels: replace_all() on small texts, the templates as they stand in the resources, and
 * the finished scripts for several pairs of addresses. The levels lean on each other: the filling
 * adds no quotes, so the template tests pin where the quotes stand, and the tests of filled
 * scripts then look for the quoted result. A change to a template's wording or spacing can
 * therefore fail tests here although the filling code is untouched.
 */
#include "core/script_filling.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "resources.h"
#include "url/url.h"

namespace zelvo {
namespace {

// Each of these must stand in double quotes in the panel template and be gone from the filled
// script, so a new quoted placeholder of that template belongs here too.
constexpr std::string_view kPanelPlaceholders[] = {"__PANEL_ORIGIN__", "__BACKOFFICE_ORIGIN__", "__APP_VERSION__"};
// Used only to check that nothing is left unfilled; the two area placeholders stand unquoted,
// unlike the origin.
constexpr std::string_view kTitlebarPlaceholders[] = {"__ORIGIN__", "__TITLEBAR_AREA_X__",
                                                      "__TITLEBAR_AREA_HEIGHT__"};

// Counts matches without overlap, resuming after the end of each one. The needle must not be
// empty: the search would then resume where it stood and never end.
std::size_t count(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

// EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. A bad
// address is reported and the test goes on with a default origin.
url::Origin origin_of(std::string_view address) {
  std::optional<url::URL> parsed = url::URL::parse(address);
  EXPECT_TRUE(parsed.has_value()) << address;
  return parsed ? parsed->origin() : url::Origin();
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

struct ReplaceCase {
  const char* name;
  std::string_view text;
  std::string_view placeholder;
  std::string_view value;
  std::string_view expected;
};

class ReplaceAll : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, ReplacesLeftToRightWithoutOverlap) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(replace_all(c.text, c.placeholder, c.value), c.expected);
}

// Matches are taken from the left and the search goes on behind them: in "aaa", "aa" matches at 0,
// the search resumes at 2 and the last "a" stays, giving "ba". Inserted text is not searched
// again, so a value that holds the marker itself, as in value_not_rescanned, cannot make the
// replacing run forever.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    testing::Values(ReplaceCase{"none", "no marker here", "__X__", "v", "no marker here"},
                    ReplaceCase{"empty_text", "", "__X__", "v", ""},
                    ReplaceCase{"whole_text", "__X__", "__X__", "value", "value"},
                    ReplaceCase{"start_middle_end", "__X__a__X__b__X__", "__X__", "1", "1a1b1"},
                    ReplaceCase{"adjacent", "__X____X__", "__X__", "ab", "abab"},
                    ReplaceCase{"overlap_takes_leftmost", "aaa", "aa", "b", "ba"},
                    ReplaceCase{"overlap_longer", "ababa", "aba", "c", "cba"},
                    ReplaceCase{"empty_value", "x__X__y__X__", "__X__", "", "xy"},
                    ReplaceCase{"value_not_rescanned", "__X__", "__X__", "__X____X__", "__X____X__"},
                    ReplaceCase{"value_completes_no_new_match", "_X__", "X", "_", "____"},
                    ReplaceCase{"value_with_quotes_unescaped", "\"__X__\"", "__X__", "a\"b", "\"a\"b\""},
                    ReplaceCase{"partial_marker_untouched", "__X_ __X__", "__X__", "v", "__X_ v"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(ScriptTemplates, EachPlaceholderStandsOnceInAStringLiteral) {
  // The filling inserts values unquoted, so the templates must hold each
  // origin and the version inside double quotes, exactly once in the code.
  for (std::string_view placeholder : kPanelPlaceholders) {
    EXPECT_EQ(count(resources::panel_bridge_script, quoted(placeholder)), 1u) << placeholder;
  }
  EXPECT_EQ(count(resources::titlebar_script, quoted("__ORIGIN__")), 1u);
  // The two numbers are bare literals of the titlebar object.
  EXPECT_TRUE(std::regex_search(std::string(resources::titlebar_script),
                                std::regex(R"(titlebar = \{ x: __TITLEBAR_AREA_X__, height: __TITLEBAR_AREA_HEIGHT__ \})")));
}

TEST(ScriptTemplates, LeadingCommentNamesTheOriginPlaceholders) {
  // The comment occurrences are part of what the filling must replace.
  EXPECT_EQ(count(resources::panel_bridge_script, "__PANEL_ORIGIN__"), 2u);
  // Two in all: the quoted literal, which the test above counts, and the mention in the comment.
  EXPECT_EQ(count(resources::panel_bridge_script, "__BACKOFFICE_ORIGIN__"), 2u);
  EXPECT_EQ(count(resources::titlebar_script, "__ORIGIN__"), 2u);
}

// The serialized texts are what the origins must look like in the script. They are counted as
// plain substrings, so neither origin of a pair may be contained in the other, or the counts would
// come out too high.
struct OriginCase {
  const char* name;
  std::string_view panel_address;
  std::string_view backoffice_address;
  std::string_view panel_serialized;
  std::string_view backoffice_serialized;
};

class FilledScripts : public testing::TestWithParam<OriginCase> {};

TEST_P(FilledScripts, PanelBridgeCarriesBothOriginsAndTheVersion) {
  const OriginCase& c = GetParam();
  const std::string script =
      fill_panel_bridge_script(origin_of(c.panel_address), origin_of(c.backoffice_address), "1.2.3-rc.1");

  for (std::string_view placeholder : kPanelPlaceholders) {
    EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
  }
  // The quoted form occurs only in the code, so a count of one shows that the literal was filled
  // and kept its quotes.
  EXPECT_EQ(count(script, quoted(c.panel_serialized)), 1u) << script;
  EXPECT_EQ(count(script, quoted(c.backoffice_serialized)), 1u);
  // The leading comment got the same values.
  EXPECT_EQ(count(script, c.panel_serialized), 2u);
  EXPECT_EQ(count(script, std::string(c.panel_serialized) + "/"), 0u);
  EXPECT_EQ(count(script, std::string(c.backoffice_serialized) + "/"), 0u);
  EXPECT_EQ(count(script, "\"1.2.3-rc.1\""), 1u);
}

TEST_P(FilledScripts, TitlebarCarriesTheOriginAndBareNumbers) {
  const OriginCase& c = GetParam();
  // The titlebar script takes a single origin, so both addresses of the case go through it in
  // turn, each with its own expected text.
  for (auto [address, serialized] : {std::pair{c.panel_address, c.panel_serialized},
                                     std::pair{c.backoffice_address, c.backoffice_serialized}}) {
    const std::string script = fill_titlebar_script(origin_of(address));
    for (std::string_view placeholder : kTitlebarPlaceholders) {
      EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
    }
    EXPECT_EQ(count(script, quoted(serialized)), 1u);
    EXPECT_EQ(count(script, serialized), 2u);
    EXPECT_EQ(count(script, std::string(serialized) + "/"), 0u);
    // The numbers must be bare, without quotes, and are the same for each origin. The pattern also
    // fixes the spacing of the template's line.
    EXPECT_TRUE(std::regex_search(script, std::regex(R"(titlebar = \{ x: 88, height: 56 \})")));
  }
}

// A port that is the scheme's default is dropped, so https with :443 and http with :80 lose it,
// while 8443 and 18431 stay. Scheme and host come out in lower case, whatever the address used.
INSTANTIATE_TEST_SUITE_P(
    Origins, FilledScripts,
    testing::Values(
        OriginCase{"default_ports", "https://zelvo.com.br/panel", "https://backoffice.zelvo.com.br/",
                   "https://zelvo.com.br", "https://backoffice.zelvo.com.br"},
        OriginCase{"explicit_default_ports", "https://zelvo.com.br:443/panel", "http://backoffice.zelvo.com.br:80/",
                   "https://zelvo.com.br", "http://backoffice.zelvo.com.br"},
        OriginCase{"other_ports", "http://127.0.0.1:18431/panel", "http://localhost:18432/",
                   "http://127.0.0.1:18431", "http://localhost:18432"},
        OriginCase{"upper_case_host", "HTTPS://Zelvo.COM.br/panel", "https://BackOffice.zelvo.com.br:8443",
                   "https://zelvo.com.br", "https://backoffice.zelvo.com.br:8443"}),
    [](const testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo
