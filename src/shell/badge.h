#pragma once

// The application icon's badge: nothing, a number, or a mark without a
// number. Each backend draws it with its own dock's means.

#include <cstdint>
#include <variant>

namespace zelvo::shell {

struct NoBadge {
  bool operator==(const NoBadge&) const = default;
};

struct BadgeCount {
  int64_t count = 1;  // positive
  bool operator==(const BadgeCount&) const = default;
};

// Something is waiting, without saying how much.
struct BadgeMark {
  bool operator==(const BadgeMark&) const = default;
};

using Badge = std::variant<NoBadge, BadgeCount, BadgeMark>;

}  // namespace zelvo::shell
