#pragma once

// The `set_badge` command: the panel's unread counter on the application icon.

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "shell/badge.h"
#include "shell/app.h"

namespace zelvo {

// No count: the mark; zero or less: no badge; otherwise the count itself.
shell::Badge badge_for(std::optional<int64_t> count);

// Shows the badge on the application icon; fails with the shell's text.
Status set_badge(shell::App& app, std::optional<int64_t> count);

}  // namespace zelvo
