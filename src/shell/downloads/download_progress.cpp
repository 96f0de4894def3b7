#include "shell/downloads/download_progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace zelvo::shell {
namespace {

// Samples closer than this say more about scheduling than about the network.
constexpr std::chrono::milliseconds kMinSampleGap{100};
// How fast the smoothed speed follows a change: about two thirds of the way
// after this long.
constexpr double kSmoothingSeconds = 3.0;

std::string with_decimal_comma(double value, bool one_decimal) {
  char text[32];
  std::snprintf(text, sizeof text, one_decimal ? "%.1f" : "%.0f", value);
  std::string result(text);
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

}  // namespace

std::string format_byte_amount(uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static constexpr std::array<const char*, 5> kUnits = {"kB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000.0;
  size_t unit = 0;
  // Promote when the rounded number would read 1000 or more: "1,0 MB", never
  // "1000 kB".
  while (unit + 1 < kUnits.size() && std::round(value) >= 1000.0) {
    value /= 1000.0;
    ++unit;
  }
  const bool one_decimal = std::round(value * 10.0) < 1000.0;
  return with_decimal_comma(value, one_decimal) + " " + kUnits[unit];
}

std::string describe_received(uint64_t received, std::optional<uint64_t> total) {
  if (!total) return format_byte_amount(received);
  return format_byte_amount(received) + " de " + format_byte_amount(*total);
}

std::string describe_time_left(std::chrono::seconds left) {
  const auto seconds = std::max<int64_t>(left.count(), 1);
  if (seconds < 60) return std::to_string(seconds) + (seconds == 1 ? " s restante" : " s restantes");
  const int64_t minutes = (seconds + 59) / 60;
  if (minutes < 60) return std::to_string(minutes) + (minutes == 1 ? " min restante" : " min restantes");
  const int64_t hours = minutes / 60;
  const int64_t rest = minutes % 60;
  if (hours == 1 && rest == 0) return "1 h restante";
  std::string text = std::to_string(hours) + " h";
  if (rest != 0) text += " " + std::to_string(rest) + " min";
  return text + " restantes";
}

std::optional<double> progress_fraction(uint64_t received, std::optional<uint64_t> total) {
  if (!total || *total == 0) return std::nullopt;
  return std::min(1.0, static_cast<double>(received) / static_cast<double>(*total));
}

void TransferRate::add(Clock::time_point when, uint64_t received) {
  if (!last_time_) {
    first_time_ = last_time_ = when;
    first_received_ = last_received_ = received;
    return;
  }
  const auto gap = when - *last_time_;
  if (gap < kMinSampleGap) return;
  const double seconds = std::chrono::duration<double>(gap).count();
  const double since_first = std::chrono::duration<double>(when - *first_time_).count();
  // A restarted transfer counts from its new amount.
  auto gained = [&](uint64_t from) { return received >= from ? static_cast<double>(received - from) : 0.0; };
  if (since_first <= kSmoothingSeconds || !rate_) {
    // At first, the average since the first sample: the data that network
    // buffers hand over in one burst at the start would otherwise count as
    // the speed for seconds.
    rate_ = gained(first_received_) / since_first;
  } else {
    const double instant = gained(last_received_) / seconds;
    const double weight = 1.0 - std::exp(-seconds / kSmoothingSeconds);
    rate_ = *rate_ + weight * (instant - *rate_);
  }
  last_time_ = when;
  last_received_ = received;
}

std::optional<std::chrono::seconds> TransferRate::time_left(uint64_t received, uint64_t total) const {
  if (!rate_ || *rate_ <= 0.0) return std::nullopt;
  if (received >= total) return std::chrono::seconds(0);
  const double seconds = std::ceil(static_cast<double>(total - received) / *rate_);
  // Anything beyond a few days is "unknown" for practical purposes.
  if (seconds > 1e7) return std::nullopt;
  return std::chrono::seconds(static_cast<int64_t>(seconds));
}

}  // namespace zelvo::shell
