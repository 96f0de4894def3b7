#include "shell/window/window_shortcuts.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace zelvo::shell {
namespace {

TEST(ShortcutFor, MapsTheKeysOfTheApplicationsWindows) {
  struct Case {
    KeyPress press;
    std::optional<ShortcutAction> action;
  };
  const Case cases[] = {
      {{.key = "q", .control = true}, ShortcutAction::Quit},
      {{.key = "Q", .control = true}, ShortcutAction::Quit},  // Caps Lock on
      {{.key = "w", .control = true}, ShortcutAction::Close},
      {{.key = "r", .control = true}, ShortcutAction::Reload},
      {{.key = "F5"}, ShortcutAction::Reload},
      // Plus is Shift+Equal on many layouts, a key of its own on others.
      {{.key = "plus", .control = true, .shift = true}, ShortcutAction::ZoomIn},
      {{.key = "plus", .control = true}, ShortcutAction::ZoomIn},
      {{.key = "equal", .control = true}, ShortcutAction::ZoomIn},
      {{.key = "equal", .control = true, .shift = true}, ShortcutAction::ZoomIn},
      {{.key = "KP_Add", .control = true}, ShortcutAction::ZoomIn},
      {{.key = "minus", .control = true}, ShortcutAction::ZoomOut},
      {{.key = "KP_Subtract", .control = true}, ShortcutAction::ZoomOut},
      {{.key = "0", .control = true}, ShortcutAction::ZoomReset},
      {{.key = "KP_0", .control = true}, ShortcutAction::ZoomReset},
      // Without Control the letters and digits are typing, the page's.
      {{.key = "q"}, std::nullopt},
      {{.key = "r"}, std::nullopt},
      {{.key = "0"}, std::nullopt},
      {{.key = "plus"}, std::nullopt},
      {{.key = "KP_Add"}, std::nullopt},
      // Other modifiers make other shortcuts, which stay the page's.
      {{.key = "Q", .control = true, .shift = true}, std::nullopt},
      {{.key = "R", .control = true, .shift = true}, std::nullopt},
      {{.key = "underscore", .control = true, .shift = true}, std::nullopt},
      {{.key = "q", .control = true, .alt = true}, std::nullopt},
      {{.key = "w", .control = true, .super = true}, std::nullopt},
      {{.key = "F5", .control = true}, std::nullopt},
      {{.key = "F5", .shift = true}, std::nullopt},
      {{.key = "F4", .alt = true}, std::nullopt},
      // Keys that are not shortcuts, a page's own Ctrl+F among them.
      {{.key = "f", .control = true}, std::nullopt},
      {{.key = "F11"}, std::nullopt},
      {{.key = "1", .control = true}, std::nullopt},
      {{.key = "qq", .control = true}, std::nullopt},
      {{.key = "", .control = true}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortcut_for(c.press), c.action) << "key " << c.press.key << " control=" << c.press.control
                                               << " shift=" << c.press.shift << " alt=" << c.press.alt
                                               << " super=" << c.press.super;
  }
}

TEST(TurnOf, QuitAndCloseComeBeforeThePageTheRestAfterIt) {
  // The two a page could use to hold the user in it are never the page's;
  // reload and zoom, which pages bind for themselves, are the page's first.
  const std::pair<ShortcutAction, ShortcutTurn> cases[] = {
      {ShortcutAction::Quit, ShortcutTurn::BeforePage},     {ShortcutAction::Close, ShortcutTurn::BeforePage},
      {ShortcutAction::Reload, ShortcutTurn::AfterPage},    {ShortcutAction::ZoomIn, ShortcutTurn::AfterPage},
      {ShortcutAction::ZoomOut, ShortcutTurn::AfterPage},   {ShortcutAction::ZoomReset, ShortcutTurn::AfterPage},
  };
  for (const auto& [action, turn] : cases) EXPECT_EQ(turn_of(action), turn) << static_cast<int>(action);
}

TEST(Zoom, StepsThroughTheLevelsAndStaysAtTheEnds) {
  struct Case {
    double from;
    double in;
    double out;
  };
  const Case cases[] = {
      {1.0, 1.1, 0.9},    {1.1, 1.25, 1.0},   {0.9, 1.0, 0.8},  {2.5, 3.0, 2.0},   {3.0, 3.0, 2.5},
      {0.3, 0.5, 0.3},    {0.5, 0.67, 0.3},   {0.67, 0.8, 0.5},
      // Between two levels, or a little off one, the next level is the
      // nearest in that direction.
      {1.05, 1.1, 1.0},   {1.0004, 1.1, 0.9}, {0.9996, 1.1, 0.9},
      // Outside the range, the way leads back into it.
      {5.0, 3.0, 3.0},    {0.1, 0.3, 0.3},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(zoomed_in(c.from), c.in) << c.from;
    EXPECT_DOUBLE_EQ(zoomed_out(c.from), c.out) << c.from;
  }
  EXPECT_DOUBLE_EQ(kDefaultZoomLevel, 1.0);
}

}  // namespace
}  // namespace zelvo::shell
