/*
 * Checks which launch arguments are kept. One table settles what counts as a URI; the filter tests
 * then expect the program name first and the URIs after it in their given order, with options and
 * plain words gone.
 */
#include "shell/desktop/launch_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo::shell {
namespace {

TEST(LooksLikeUri, TellsSchemesFromOtherArguments) {
  struct Case {
    const char* argument;
    bool uri;
  };
  // The part before the colon must be a well-formed scheme, so 1abc and ./zelvo fail. The
  // c:\folder row has one too, yet a single drive letter must not count.
  const Case cases[] = {
      {"zelvo://panel/orders/42", true},
      {"ZELVO://panel", true},
      {"https://example.com/", true},
      {"mailto:someone@example.com", true},
      {"web+app:thing", true},
      {"a.b-c+d://x", true},
      {"--foo", false},
      {"-v", false},
      {"--url=zelvo://panel", false},
      {"foo", false},
      {"", false},
      {":", false},
      {"c:\\folder", false},
      {"1abc://x", false},
      {"/home/user/file.txt", false},
      {"./zelvo:x", false},
      {"has space:x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_uri(c.argument), c.uri) << c.argument;
}

TEST(LaunchArguments, KeepsTheProgramNameAndTheUrisInOrder) {
  const std::vector<std::string> arguments = {"zelvo-desktop", "--foo", "zelvo://a", "bar", "-x", "zelvo://b"};
  EXPECT_EQ(launch_arguments(arguments), (std::vector<std::string>{"zelvo-desktop", "zelvo://a", "zelvo://b"}));
}

TEST(LaunchArguments, KeepsOnlyTheProgramNameWhenNothingIsAUri) {
  EXPECT_EQ(launch_arguments({"zelvo-desktop", "--foo", "--gapplication-service"}),
            (std::vector<std::string>{"zelvo-desktop"}));
  // With no program name to keep, the result is empty rather than a list holding an empty name.
  EXPECT_TRUE(launch_arguments({}).empty());
}

}  // namespace
}  // namespace zelvo::shell
