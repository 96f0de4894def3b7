#pragma once

// Paces updates of a state where only the latest value matters (a badge, a
// progress figure): a value goes out at once while the token bucket allows
// it; past that, values are held, each replacing the one before, and the
// latest goes out when the next token comes. No value is lost that is still
// the latest, and a flood of updates costs one send per token. Time is
// passed in; the caller owns the timer that says when to call due().

#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>

#include "shell/support/token_bucket.h"

namespace zelvo::shell {

template <class Value>
class LatestValueThrottle {
 public:
  using Clock = TokenBucket::Clock;

  // What an offered value needs from the caller.
  struct Offer {
    std::optional<Value> send_now;  // set: send this now
    // set: call due() at this time; nothing when a wake-up is already asked
    // for or the value went out.
    std::optional<Clock::time_point> wake_at;
  };

  LatestValueThrottle(std::size_t burst, Clock::duration interval, Clock::time_point now)
      : bucket_(burst, interval, now) {}

  Offer offer(Value value, Clock::time_point now) {
    if (!held_ && bucket_.try_take(now)) return Offer{std::move(value), std::nullopt};
    held_ = std::move(value);
    if (waiting_) return Offer{std::nullopt, std::nullopt};
    waiting_ = true;
    return Offer{std::nullopt, bucket_.next_token_at(now)};
  }

  // The asked-for time came: the held value to send now, if any. When the
  // token is not there yet (a timer that fired early), nothing is sent and
  // wake_at() says when to try again.
  std::optional<Value> due(Clock::time_point now) {
    if (!held_) {
      waiting_ = false;
      return std::nullopt;
    }
    if (!bucket_.try_take(now)) return std::nullopt;
    waiting_ = false;
    return std::exchange(held_, std::nullopt);
  }

  // When due() is to be called again after it sent nothing with a value held.
  Clock::time_point wake_at(Clock::time_point now) { return bucket_.next_token_at(now); }

  // The value waiting for its token, if any.
  const std::optional<Value>& held() const { return held_; }

  // Takes the held value out regardless of the pace: for the last send
  // before the process ends.
  std::optional<Value> take_held() {
    waiting_ = false;
    return std::exchange(held_, std::nullopt);
  }

 private:
  TokenBucket bucket_;
  std::optional<Value> held_;
  bool waiting_ = false;
};

}  // namespace zelvo::shell
