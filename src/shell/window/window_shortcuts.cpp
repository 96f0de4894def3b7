#include "shell/window/window_shortcuts.h"

#include <array>

namespace zelvo::shell {
namespace {

enum class ShiftMay { No, Yes };

struct Binding {
  std::string_view key;
  bool control;
  ShiftMay shift;
  ShortcutAction action;
};

constexpr std::array kBindings = {
    Binding{"q", true, ShiftMay::No, ShortcutAction::Quit},
    Binding{"w", true, ShiftMay::No, ShortcutAction::Close},
    Binding{"r", true, ShiftMay::No, ShortcutAction::Reload},
    Binding{"F5", false, ShiftMay::No, ShortcutAction::Reload},
    Binding{"plus", true, ShiftMay::Yes, ShortcutAction::ZoomIn},
    Binding{"equal", true, ShiftMay::Yes, ShortcutAction::ZoomIn},
    Binding{"KP_Add", true, ShiftMay::No, ShortcutAction::ZoomIn},
    Binding{"minus", true, ShiftMay::No, ShortcutAction::ZoomOut},
    Binding{"KP_Subtract", true, ShiftMay::No, ShortcutAction::ZoomOut},
    Binding{"0", true, ShiftMay::No, ShortcutAction::ZoomReset},
    Binding{"KP_0", true, ShiftMay::No, ShortcutAction::ZoomReset},
};

// The steps of common browsers, so that a user's hands find the same sizes.
constexpr std::array kZoomLevels = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this are one level: the engine may answer a level a
// little off the one it was given.
constexpr double kSameLevel = 0.001;

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_key(std::string_view typed, std::string_view bound) {
  // One-letter names are the letters and digits, whose case follows Shift
  // and Caps Lock; longer names are exact.
  if (typed.size() == 1 && bound.size() == 1) return lower_ascii(typed[0]) == bound[0];
  return typed == bound;
}

}  // namespace

std::optional<ShortcutAction> shortcut_for(const KeyPress& press) {
  if (press.alt || press.super) return std::nullopt;
  for (const auto& binding : kBindings) {
    if (!same_key(press.key, binding.key)) continue;
    if (press.control != binding.control) continue;
    if (press.shift && binding.shift == ShiftMay::No) continue;
    return binding.action;
  }
  return std::nullopt;
}

ShortcutTurn turn_of(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::Quit:
    case ShortcutAction::Close:
      return ShortcutTurn::BeforePage;
    case ShortcutAction::Reload:
    case ShortcutAction::ZoomIn:
    case ShortcutAction::ZoomOut:
    case ShortcutAction::ZoomReset:
      return ShortcutTurn::AfterPage;
  }
  return ShortcutTurn::AfterPage;
}

double zoomed_in(double level) {
  for (double step : kZoomLevels)
    if (step > level + kSameLevel) return step;
  return kZoomLevels.back();
}

double zoomed_out(double level) {
  for (auto it = kZoomLevels.rbegin(); it != kZoomLevels.rend(); ++it)
    if (*it < level - kSameLevel) return *it;
  return kZoomLevels.front();
}

}  // namespace zelvo::shell
