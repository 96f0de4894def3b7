#pragma once

// The pace at which each window may hand URLs to the desktop (outside links,
// mail and phone links): three at once, then one a second; the rest is
// refused. A page that loops over launches would otherwise start one handler
// process for every call.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "shell/support/per_window_rate_limit.h"

namespace zelvo::shell {

inline constexpr std::size_t kLaunchBurst = 3;
inline constexpr std::chrono::seconds kLaunchRefillEvery{1};

// What a launch past the pace is refused with.
inline constexpr std::string_view kLaunchRefusedMessage =
    "endereços demais abertos em pouco tempo: este não foi aberto";

inline PerWindowRateLimit make_launch_limit() { return PerWindowRateLimit(kLaunchBurst, kLaunchRefillEvery); }

}  // namespace zelvo::shell
