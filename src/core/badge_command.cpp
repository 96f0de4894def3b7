#include "core/badge_command.h"

namespace zelvo {

BadgeOperation badge_operation_for(std::optional<int64_t> count) {
  if (!count) return SetBadgeLabel{std::string(kBadgeMark)};
  if (*count <= 0) return SetBadgeCount{std::nullopt};
  return SetBadgeCount{*count};
}

Status set_badge(shell::Window& window, std::optional<int64_t> count) {
  const BadgeOperation operation = badge_operation_for(count);
  if (const auto* by_count = std::get_if<SetBadgeCount>(&operation)) {
    return window.set_badge_count(by_count->count);
  }
  return window.set_badge_label(std::get<SetBadgeLabel>(operation).label);
}

}  // namespace zelvo
