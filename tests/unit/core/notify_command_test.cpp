/*
 * Checks that text is cut by counting Unicode code points, without splitting a valid UTF-8
 * sequence, and that notification titles and bodies are held to 120 and 400 of them.
 */
#include "core/notify_command.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

std::string repeat(std::string_view unit, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

struct CutCase {
  const char* name;
  std::string text;
  // Counted in code points, not bytes: 120 four-byte emoji are 480 bytes and still fit a limit of
  // 120.
  size_t limit;
  std::string expected;
};

TEST(FirstCodePoints, CutsBetweenWholeCodePoints) {
  const std::string emoji = "\U0001F600";  // four bytes
  const std::string e_acute = "\u00E9";    // two bytes
  const std::string combining = "e\u0301"; // a letter and a combining accent: two code points
  // A byte outside a valid sequence counts as one. With limit 2, \xFF followed by an emoji and z
  // keeps 1 + 4 = 5 bytes and drops the z. Literals such as "\x80" "abc" are split because a, b
  // and c are hex digits and would otherwise be read as part of the escape.
  const CutCase cases[] = {
      {"empty", "", 120, ""},
      {"shorter", "abc", 120, "abc"},
      {"exactly the limit", repeat("a", 120), 120, repeat("a", 120)},
      {"one over", repeat("a", 121), 120, repeat("a", 120)},
      {"four-byte code points stay whole", repeat(emoji, 120), 120, repeat(emoji, 120)},
      {"four-byte code points cut by count", repeat(emoji, 121), 120, repeat(emoji, 120)},
      {"two-byte code points", repeat(e_acute, 5), 3, repeat(e_acute, 3)},
      {"combining accent may be separated", "ab" + combining, 3, "abe"},
      {"blanks and line breaks kept", " \n a \n ", 120, " \n a \n "},
      {"zero limit", "abc", 0, ""},
      {"stray continuation bytes count one each", "\x80\x80\x80" "abc", 2, "\x80\x80"},
      {"truncated sequence counts byte by byte", "\xE2\x82" "abc", 1, "\xE2"},
      {"truncated sequence at the end", "ab\xF0\x9F", 3, "ab\xF0"},
      {"overlong form is not one sequence", "\xC0\xAF" "x", 1, "\xC0"},
      {"surrogate is not one sequence", "\xED\xA0\x80" "x", 2, "\xED\xA0"},
      {"past U+10FFFF is not one sequence", "\xF4\x90\x80\x80", 1, "\xF4"},
      {"valid sequence after invalid byte", "\xFF" + emoji + "z", 2, "\xFF" + emoji},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_code_points(c.text, c.limit), c.expected) << c.name;
  }
}

TEST(NotificationFor, UsesTitleAndBodyLimits) {
  // The body limit is not a byte limit either: 400 two-byte characters are kept, which is 800
  // bytes.
  const auto notification = notification_for(repeat("t", 200), repeat("\u00E9", 500));
  EXPECT_EQ(notification.title, repeat("t", 120));
  EXPECT_EQ(notification.body, repeat("\u00E9", 400));

  // Exactly at both limits nothing is cut. The text is ASCII, so size() equals the number of code
  // points.
  const auto whole = notification_for(repeat("t", 120), repeat("b", 400));
  EXPECT_EQ(whole.title.size(), 120u);
  EXPECT_EQ(whole.body.size(), 400u);
}

}  // namespace
}  // namespace zelvo
