/*
 * Checks how large a window opens for the screen it lands on, given the size asked for, an
 * optional minimum and the work area. Each side is worked out on its own: the size asked for,
 * limited to 85 % of the work area, raised to the minimum if that is larger, and finally held
 * inside the work area. The table runs this on whole screens; the single tests cover a desktop's
 * maximize limit, a missing work area and a missing minimum.
 */
#include "shell/window/first_window_size.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelvo::shell {
namespace {

struct FirstSizeCase {
  const char* screen;
  LogicalSize work_area;
  LogicalSize expected;
};

constexpr LogicalSize kPanelSize{1280, 800};
constexpr LogicalSize kPanelMinimum{960, 600};

class FirstWindowSizeTest : public testing::TestWithParam<FirstSizeCase> {};

TEST_P(FirstWindowSizeTest, FitsTheWorkAreaWithRoomToSpare) {
  const auto& c = GetParam();
  // For 1280x768 the share is 1088 x 652.8, and the fraction is dropped. For 1024x568 the height's
  // share is 482, the minimum raises it to 600 and the work area cuts it to 568.
  const LogicalSize size = first_window_size(kPanelSize, kPanelMinimum, c.work_area);
  EXPECT_EQ(size, c.expected) << c.screen;
  EXPECT_LE(size.width, c.work_area.width) << c.screen;
  EXPECT_LE(size.height, c.work_area.height) << c.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FirstWindowSizeTest,
    testing::Values(
        // Large enough: the size asked for.
        FirstSizeCase{"1920x1080 less a 32 px bar", {1920, 1048}, {1280, 800}},
        FirstSizeCase{"2560x1440", {2560, 1440}, {1280, 800}},
        // A laptop's screen with panels: 85 % of each side.
        FirstSizeCase{"1280x800 less GNOME's top bar", {1280, 768}, {1088, 652}},
        FirstSizeCase{"1280x800 seen from Wayland (the whole monitor)", {1280, 800}, {1088, 680}},
        FirstSizeCase{"1366x768 less a 29 px panel", {1366, 739}, {1161, 628}},
        FirstSizeCase{"1366x768 less Plasma's 44 px panel", {1366, 724}, {1161, 615}},
        // Too small for the share to reach the minimum: the minimum, inside
        // the work area.
        FirstSizeCase{"1024x640", {1024, 640}, {960, 600}},
        FirstSizeCase{"1024x600 less a bar", {1024, 568}, {960, 568}},
        FirstSizeCase{"800x600", {800, 600}, {800, 600}}));

TEST(FirstWindowSize, StaysBelowTheShareThatGnomeMaximizes) {
  // mutter maximizes a window that maps larger than 80 % of the work area.
  for (LogicalSize area : {LogicalSize{1280, 768}, LogicalSize{1366, 736}, LogicalSize{1440, 868}}) {
    const LogicalSize size = first_window_size(kPanelSize, kPanelMinimum, area);
    // The comparison is by area: 85 % of both sides is about 72 % of the area, so it stays below
    // the limit.
    EXPECT_LT(size.width * size.height, 0.8 * area.width * area.height) << area.width << "x" << area.height;
  }
}

TEST(FirstWindowSize, KeepsTheSizeAskedForWithoutAWorkArea) {
  // A work area of 0x0 means that none is known; used as a real limit it would shrink the window
  // to nothing.
  EXPECT_EQ(first_window_size(kPanelSize, kPanelMinimum, {0, 0}), kPanelSize);
}

TEST(FirstWindowSize, WithoutAMinimumOnlyTheShareLimits) {
  EXPECT_EQ(first_window_size({1000, 700}, std::nullopt, {800, 600}), (LogicalSize{680, 510}));
  EXPECT_EQ(first_window_size({400, 300}, std::nullopt, {800, 600}), (LogicalSize{400, 300}));
}

}  // namespace
}  // namespace zelvo::shell
