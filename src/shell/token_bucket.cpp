/*
 * Refills lazily: take first credits the whole periods gone by since counted_at_, then spends a
 * token.
 */
#include "shell/token_bucket.h"

#include <algorithm>
#include <cstdint>

namespace zelvo::shell {

TokenBucket::TokenBucket(uint32_t burst, Clock::duration period)
    : burst_(std::max<uint32_t>(burst, 1)), period_(std::max(period, Clock::duration(1))), tokens_(burst_) {}

void TokenBucket::refill(Clock::time_point now) {
  if (!counted_at_) {
    // The bucket starts full, so the first call only starts the clock.
    counted_at_ = now;
    return;
  }
  if (now <= *counted_at_) return;
  if (tokens_ >= burst_) {
    // A full bucket gains nothing by waiting; the next refill counts from now.
    counted_at_ = now;
    return;
  }
  const int64_t periods = (now - *counted_at_) / period_;
  if (periods <= 0) return;
  const int64_t room = burst_ - tokens_;
  tokens_ += static_cast<uint32_t>(std::min(periods, room));
  // With a period of 10 s, 2 of 5 tokens and 25 s gone, 2 tokens are added and counted_at_ moves
  // 20 s.
  counted_at_ = tokens_ >= burst_ ? now : *counted_at_ + periods * period_;
}

bool TokenBucket::take(Clock::time_point now) {
  refill(now);
  if (tokens_ == 0) return false;
  --tokens_;
  return true;
}

}  // namespace zelvo::shell
