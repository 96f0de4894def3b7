/*
 * Maps the optional count to one of three badge states and returns the shell's status for it.
 */
#include "core/badge_command.h"

namespace zelvo {

shell::Badge badge_for(std::optional<int64_t> count) {
  if (!count) return shell::BadgeMark{};
  if (*count <= 0) return shell::NoBadge{};
  return shell::BadgeCount{*count};
}

Status set_badge(shell::App& app, std::optional<int64_t> count) { return app.badge().set(badge_for(count)); }

}  // namespace zelvo
