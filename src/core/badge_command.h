#pragma once

// The `set_badge` command: the panel's unread counter on the application icon.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "shell/window.h"

namespace zelvo {

// The mark shown when the page asks for a badge without a count.
inline constexpr std::string_view kBadgeMark = "\u2022";

// Exactly one of the shell's two badge operations, with its value.
struct SetBadgeCount {
  std::optional<int64_t> count;  // nothing removes the badge
  bool operator==(const SetBadgeCount&) const = default;
};
struct SetBadgeLabel {
  std::optional<std::string> label;
  bool operator==(const SetBadgeLabel&) const = default;
};
using BadgeOperation = std::variant<SetBadgeCount, SetBadgeLabel>;

// No count: the mark; zero or less: no badge; otherwise the count itself.
BadgeOperation badge_operation_for(std::optional<int64_t> count);

// Runs the operation through the calling window; fails with the shell's text.
Status set_badge(shell::Window& window, std::optional<int64_t> count);

}  // namespace zelvo
