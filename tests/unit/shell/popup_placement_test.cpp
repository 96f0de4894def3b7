/*
 * Checks which corner popup_corner gives a new popup, from the place it asks for, its opener's
 * corner and the corners of the open windows. A free place is kept as asked. Otherwise the popup
 * goes down a cascade from the opener, 32 units on both axes at a time, to the first corner no
 * window holds.
 */
#include "shell/window/popup_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvo::shell {
namespace {

TEST(PopupCorner, TakesTheAskedPlaceUnlessAWindowOfTheApplicationStandsThere) {
  const LogicalPosition panel{100, 80};
  struct Case {
    std::string what;
    std::optional<LogicalPosition> asked;
    std::vector<LogicalPosition> windows;
    LogicalPosition expected;
  };
  // The cascade starts at the opener, not at the place asked for: 600,400 is taken, so the answer
  // is 100 + 32, 80 + 32.
  const Case cases[] = {
      {"a place of its own", LogicalPosition{300, 200}, {panel}, {300, 200}},
      {"a place overlapping the panel, but not its corner", LogicalPosition{140, 120}, {panel}, {140, 120}},
      {"no place: one step down the cascade", std::nullopt, {panel}, {132, 112}},
      {"the panel's exact corner", panel, {panel}, {132, 112}},
      {"a pixel off the panel's corner", LogicalPosition{101, 79}, {panel}, {132, 112}},
      {"a step off on one axis only is another place", LogicalPosition{132, 80}, {panel}, {132, 80}},
      {"the panel's corner, the first step taken by another popup", panel, {panel, {132, 112}}, {164, 144}},
      {"no place, the cascade taken twice", std::nullopt, {panel, {132, 112}, {164, 144}}, {196, 176}},
      {"the corner of another window of the application", LogicalPosition{600, 400}, {panel, {600, 400}},
       {132, 112}},
  };
  for (const auto& c : cases) {
    const LogicalPosition corner = popup_corner(c.asked, panel, c.windows);
    EXPECT_EQ(corner, c.expected) << c.what << ": got " << corner.x << "," << corner.y;
  }
}

TEST(PopupCorner, EndsBesideEveryWindowHoweverManyStandInTheCascade) {
  const LogicalPosition opener{0, 0};
  std::vector<LogicalPosition> windows;
  // Windows hold steps 0 to 50, so a search that gave up within 50 steps would end on a taken
  // corner.
  for (int i = 0; i <= 50; ++i) windows.push_back({i * 32.0, i * 32.0});
  const LogicalPosition corner = popup_corner(opener, opener, windows);
  EXPECT_EQ(corner, (LogicalPosition{51 * 32.0, 51 * 32.0}));
}

}  // namespace
}  // namespace zelvo::shell
