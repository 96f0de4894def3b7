#pragma once

// A token bucket: up to `burst` events at once, then one more for every
// `period` that passes. Time is passed in, so the caller chooses the clock
// and tests can move it.

#include <chrono>
#include <cstdint>
#include <optional>

namespace zelvo::shell {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  // A bucket starts full. `burst` is at least 1 and `period` is positive.
  TokenBucket(uint32_t burst, Clock::duration period);

  // Takes one token at `now` if there is one. Times earlier than one already
  // seen count as that time (a clock never runs backwards here).
  bool take(Clock::time_point now);

 private:
  void refill(Clock::time_point now);

  uint32_t burst_;
  Clock::duration period_;
  uint32_t tokens_;
  // When the tokens counted in `tokens_` were last brought up to date; the
  // time left over after whole periods carries on to the next refill.
  std::optional<Clock::time_point> counted_at_;
};

}  // namespace zelvo::shell
