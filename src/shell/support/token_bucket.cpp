#include "shell/support/token_bucket.h"

#include <algorithm>

namespace zelvo::shell {

TokenBucket::TokenBucket(std::size_t burst, Clock::duration refill_every, Clock::time_point now)
    : burst_(std::max<std::size_t>(burst, 1)),
      refill_every_(std::max(refill_every, Clock::duration(1))),
      tokens_(burst_),
      refilled_at_(now) {}

void TokenBucket::refill(Clock::time_point now) {
  if (tokens_ >= burst_) {
    // A full bucket earns nothing: the time spent full is not saved up.
    refilled_at_ = std::max(refilled_at_, now);
    return;
  }
  // A clock that goes back earns nothing and loses nothing.
  if (now <= refilled_at_) return;
  const auto earned = static_cast<std::size_t>((now - refilled_at_) / refill_every_);
  if (earned == 0) return;
  if (earned >= burst_ - tokens_) {
    tokens_ = burst_;
    refilled_at_ = now;
    return;
  }
  tokens_ += earned;
  // The part of an interval already waited counts towards the next token.
  refilled_at_ += refill_every_ * static_cast<Clock::rep>(earned);
}

bool TokenBucket::available(Clock::time_point now) {
  refill(now);
  return tokens_ > 0;
}

bool TokenBucket::try_take(Clock::time_point now) {
  if (!available(now)) return false;
  --tokens_;
  return true;
}

TokenBucket::Clock::time_point TokenBucket::next_token_at(Clock::time_point now) {
  if (available(now)) return now;
  return std::max(refilled_at_ + refill_every_, now);
}

bool TokenBucket::full(Clock::time_point now) {
  refill(now);
  return tokens_ >= burst_;
}

}  // namespace zelvo::shell
