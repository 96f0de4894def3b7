// The texts of a running download's entry and the speed behind its time
// left, as tables.

#include "shell/downloads/download_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using shell::TransferRate;

TEST(DownloadProgress, AmountsReadAsThePortugueseDesktopWritesThem) {
  // Units grow by powers of 1000, with a decimal comma and one decimal below 100 of a unit.
  // Rounding decides the form: 99'960 is 99.96 kB, which rounds to 100 and so loses its decimal,
  // and 999'500 would round to 1000 kB, so it moves up to 1,0 MB. PB is the last unit, which is
  // why UINT64_MAX keeps five digits there.
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1,0 kB"},
      {1536, "1,5 kB"},
      {99'940, "99,9 kB"},
      {99'960, "100 kB"},
      {999'499, "999 kB"},
      {999'500, "1,0 MB"},
      {12'345'678, "12,3 MB"},
      {200'000'000, "200 MB"},
      {1'234'567'890, "1,2 GB"},
      {5'000'000'000'000, "5,0 TB"},
      {UINT64_MAX, "18447 PB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(shell::format_byte_amount(bytes), text) << bytes;
}

TEST(DownloadProgress, ReceivedWithAndWithoutASize) {
  EXPECT_EQ(shell::describe_received(12'345'678, 200'000'000), "12,3 MB de 200 MB");
  // With no announced size there is no "de" part, only what has arrived.
  EXPECT_EQ(shell::describe_received(12'345'678, std::nullopt), "12,3 MB");
  EXPECT_EQ(shell::describe_received(0, 1000), "0 bytes de 1,0 kB");
}

TEST(DownloadProgress, TimeLeft) {
  // Zero seconds still shows as 1 s. From a minute on, the value rounds up to whole minutes: 61 s
  // gives 2 min, and 3599 s gives 60 min, which is written as 1 h. 7500 s is 125 min, hence 2 h 5
  // min; a whole hour drops its minutes.
  const std::vector<std::pair<std::chrono::seconds, std::string>> cases = {
      {0s, "1 s restante"},
      {1s, "1 s restante"},
      {15s, "15 s restantes"},
      {59s, "59 s restantes"},
      {60s, "1 min restante"},
      {61s, "2 min restantes"},
      {3540s, "59 min restantes"},
      {3599s, "1 h restante"},
      {3600s, "1 h restante"},
      {3660s, "1 h 1 min restantes"},
      {7500s, "2 h 5 min restantes"},
  };
  for (const auto& [left, text] : cases) EXPECT_EQ(shell::describe_time_left(left), text) << left.count();
}

TEST(DownloadProgress, Fraction) {
  EXPECT_EQ(shell::progress_fraction(50, 200), 0.25);
  EXPECT_EQ(shell::progress_fraction(0, 200), 0.0);
  EXPECT_EQ(shell::progress_fraction(300, 200), 1.0);  // a server that sends more than it announced
  // An announced size of zero counts as no size, since there is nothing to divide by.
  EXPECT_EQ(shell::progress_fraction(50, 0), std::nullopt);
  EXPECT_EQ(shell::progress_fraction(50, std::nullopt), std::nullopt);
}

TEST(TransferRate, NeedsTwoSamplesFarEnoughApart) {
  TransferRate rate;
  // The sample times are built from a fixed point, so the test does not sleep or depend on how
  // fast the machine is.
  const auto start = TransferRate::Clock::time_point{} + 100s;
  EXPECT_EQ(rate.bytes_per_second(), std::nullopt);
  rate.add(start, 0);
  EXPECT_EQ(rate.bytes_per_second(), std::nullopt);
  rate.add(start + 50ms, 1'000'000);  // too close to tell a speed
  EXPECT_EQ(rate.bytes_per_second(), std::nullopt);
  EXPECT_EQ(rate.time_left(1'000'000, 2'000'000), std::nullopt);
  // The speed counts from the first sample: 10 MB in 1 s. Counted from the 50 ms sample it would
  // be 9 MB in 0.95 s, about 9.5 MB/s.
  rate.add(start + 1s, 10'000'000);
  ASSERT_TRUE(rate.bytes_per_second().has_value());
  EXPECT_DOUBLE_EQ(*rate.bytes_per_second(), 10'000'000.0);
  // 190 MB are left at 10 MB/s.
  EXPECT_EQ(rate.time_left(10'000'000, 200'000'000), 19s);
  // Nothing left to receive is a known answer of zero, not a missing one.
  EXPECT_EQ(rate.time_left(200'000'000, 200'000'000), 0s);
}

TEST(TransferRate, FollowsAChangeOfSpeedSmoothly) {
  TransferRate rate;
  auto now = TransferRate::Clock::time_point{} + 100s;
  uint64_t received = 0;
  rate.add(now, received);
  for (int i = 0; i < 20; ++i) {  // ten seconds at 10 MB/s
    now += 500ms;
    received += 5'000'000;
    rate.add(now, received);
  }
  EXPECT_NEAR(*rate.bytes_per_second(), 10'000'000.0, 1.0);
  // The speed halves: one second later the estimate is between the two, and
  // after a long while it has settled on the new speed.
  for (int i = 0; i < 2; ++i) {
    now += 500ms;
    received += 2'500'000;
    rate.add(now, received);
  }
  EXPECT_LT(*rate.bytes_per_second(), 10'000'000.0);
  EXPECT_GT(*rate.bytes_per_second(), 5'000'000.0);
  // Thirty more seconds at 5 MB/s; the estimate only approaches the new speed, so the check allows
  // 1 %.
  for (int i = 0; i < 60; ++i) {
    now += 500ms;
    received += 2'500'000;
    rate.add(now, received);
  }
  EXPECT_NEAR(*rate.bytes_per_second(), 5'000'000.0, 50'000.0);
}

TEST(TransferRate, ABurstAtTheStartDoesNotCountAsTheSpeed) {
  TransferRate rate;
  auto now = TransferRate::Clock::time_point{} + 100s;
  rate.add(now, 0);
  // Buffers hand over 1 MB at once, then the transfer runs at 2 MB/s.
  now += 250ms;
  uint64_t received = 1'000'000;
  rate.add(now, received);
  // With the burst, these make twelve steps of 250 ms: 1 MB + 11 x 0.5 MB = 6.5 MB in 3 s.
  for (int i = 0; i < 11; ++i) {
    now += 250ms;
    received += 500'000;
    rate.add(now, received);
  }
  // Three seconds in: the average (2.17 MB/s), not the burst (4 MB/s).
  EXPECT_NEAR(*rate.bytes_per_second(), 6'500'000.0 / 3.0, 1.0);
  for (int i = 0; i < 40; ++i) {
    now += 250ms;
    received += 500'000;
    rate.add(now, received);
  }
  EXPECT_NEAR(*rate.bytes_per_second(), 2'000'000.0, 20'000.0);
}

TEST(TransferRate, AStalledTransferHasNoTimeLeft) {
  TransferRate rate;
  const auto start = TransferRate::Clock::time_point{} + 100s;
  rate.add(start, 1000);
  rate.add(start + 1s, 1000);
  // Zero is a measured speed, unlike the nullopt before there are two usable samples, but no time
  // left can be worked out from it.
  EXPECT_EQ(rate.bytes_per_second(), 0.0);
  EXPECT_EQ(rate.time_left(1000, 2000), std::nullopt);
}

}  // namespace
}  // namespace zelvo::testing
