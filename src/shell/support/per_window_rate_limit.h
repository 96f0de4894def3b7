#pragma once

// A rate limit that counts each window apart, by its label: a burst at once,
// then a steady trickle (a token bucket per window); the excess is refused.
// Windows come and go (popups get new labels), so the buckets of windows that
// are quiet again, full to the burst, are dropped once many are kept.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "shell/support/token_bucket.h"

namespace zelvo::shell {

class PerWindowRateLimit {
 public:
  using Clock = TokenBucket::Clock;

  PerWindowRateLimit(std::size_t burst, Clock::duration refill_every) : burst_(burst), refill_every_(refill_every) {}

  // Whether the window labelled `window_label` may act at `now`; if so, it
  // is counted.
  bool admit(std::string_view window_label, Clock::time_point now);

  static constexpr std::size_t kKeptWindows = 32;

 private:
  void forget_full_buckets(Clock::time_point now);

  std::size_t burst_;
  Clock::duration refill_every_;
  std::map<std::string, TokenBucket, std::less<>> windows_;
};

}  // namespace zelvo::shell
