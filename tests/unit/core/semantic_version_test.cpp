/*
 * Checks which version texts parse, into which parts, and which are refused.
 */
#include "core/semantic_version.h"

#include <gtest/gtest.h>

#include "core/build_info.h"

namespace zelvo {
namespace {

TEST(SemanticVersionTest, ParsesTheBuildVersion) {
  auto version = parse_semantic_version(build_info::kVersion);
  ASSERT_TRUE(version.ok());
  // Tied to build_info::kVersion, so this literal has to change together with it.
  EXPECT_EQ(*version, (SemanticVersion{0, 3, 3, "", ""}));
}

TEST(SemanticVersionTest, AcceptsPreReleaseAndBuildMetadata) {
  struct Case {
    const char* text;
    SemanticVersion expected;
  };
  // Only the first hyphen opens the pre-release part: 1.0.0-alpha-2+sha.9f gives "alpha-2" and
  // "sha.9f".
  const Case cases[] = {
      {"1.2.3", {1, 2, 3, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30-rc.1", {10, 20, 30, "rc.1", ""}},
      {"1.0.0+build.5", {1, 0, 0, "", "build.5"}},
      {"1.0.0-alpha-2+sha.9f", {1, 0, 0, "alpha-2", "sha.9f"}},
  };
  for (const Case& c : cases) {
    auto version = parse_semantic_version(c.text);
    ASSERT_TRUE(version.ok()) << c.text;
    EXPECT_EQ(*version, c.expected) << c.text;
  }
}

TEST(SemanticVersionTest, RefusesMalformedVersions) {
  // Covers leading zeros, empty identifiers, blanks at either end, and a number too large for 64
  // bits, which must be refused and not wrap round.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "a.b.c", "1.2.3-", "1.2.3+",
                           "1.2.3-a..b", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "-1.2.3", "1.2.-3",
                           "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(text).ok()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace zelvo
