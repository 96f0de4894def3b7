#pragma once

// A rate limit as a bucket of tokens: it holds at most `burst` tokens, starts
// full, and gains one token every `refill_every`; each admitted event takes
// one. So a quiet caller may do `burst` things at once, and a busy one one
// thing per `refill_every` after that. Time is passed in, which keeps the
// class pure: the caller reads its clock, tests move a number.

#include <chrono>
#include <cstddef>

namespace zelvo::shell {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  // `burst` is at least 1 and `refill_every` longer than zero; smaller values
  // are raised to those.
  TokenBucket(std::size_t burst, Clock::duration refill_every, Clock::time_point now);

  // Whether a token is there at `now`, without taking it.
  bool available(Clock::time_point now);

  // Takes a token if one is there at `now`.
  bool try_take(Clock::time_point now);

  // When the next token can be taken: `now` when one is there already.
  Clock::time_point next_token_at(Clock::time_point now);

  // Whether the bucket is full again at `now`: forgetting it then loses
  // nothing, since a new bucket starts full.
  bool full(Clock::time_point now);

 private:
  // Adds the tokens earned since the last refill.
  void refill(Clock::time_point now);

  std::size_t burst_;
  Clock::duration refill_every_;
  std::size_t tokens_;
  // The time the count of tokens is exact at; earnings are counted from it.
  Clock::time_point refilled_at_;
};

}  // namespace zelvo::shell
