#pragma once

// What a running download's entry in the window says: the amount received,
// the size when known, and the time left, in the user's language (Brazilian
// Portuguese: decimal units, a comma before the decimals). The speed behind
// the time left is smoothed, so the estimate does not jump with every burst
// of data. Pure code with the clock passed in, so it is tested without a
// display or a network.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zelvo::shell {

// "1 byte", "532 bytes", "1,5 kB", "12,3 MB", "200 MB", "1,2 GB": powers of
// 1000, one decimal below 100 units.
std::string format_byte_amount(uint64_t bytes);

// "12,3 MB de 200 MB" when the size is known, else "12,3 MB".
std::string describe_received(uint64_t received, std::optional<uint64_t> total);

// "1 s restante", "15 s restantes", "1 min restante", "4 min restantes",
// "1 h restante", "2 h 5 min restantes"; whole minutes from one minute on,
// rounded up.
std::string describe_time_left(std::chrono::seconds left);

// The part done, from 0 to 1, when the size is known and not zero.
std::optional<double> progress_fraction(uint64_t received, std::optional<uint64_t> total);

// The speed of one transfer, smoothed over the last few seconds.
class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  // Records the amount received so far at `when`. Samples closer together
  // than a tenth of a second are merged with the next one.
  void add(Clock::time_point when, uint64_t received);
  // Bytes per second, once two samples far enough apart have been seen.
  std::optional<double> bytes_per_second() const { return rate_; }
  // The time until `total` bytes are in, at the current speed; rounded up to
  // whole seconds. Nothing while the speed is unknown or zero.
  std::optional<std::chrono::seconds> time_left(uint64_t received, uint64_t total) const;

 private:
  std::optional<Clock::time_point> first_time_;
  uint64_t first_received_ = 0;
  std::optional<Clock::time_point> last_time_;
  uint64_t last_received_ = 0;
  std::optional<double> rate_;
};

}  // namespace zelvo::shell
