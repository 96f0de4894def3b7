#include "core/badge_command.h"

namespace zelvo {

shell::Badge badge_for(std::optional<int64_t> count) {
  if (!count) return shell::BadgeMark{};
  if (*count <= 0) return shell::NoBadge{};
  return shell::BadgeCount{*count};
}

Status set_badge(shell::Window& window, std::optional<int64_t> count) { return window.set_badge(badge_for(count)); }

}  // namespace zelvo
