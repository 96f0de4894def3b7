// The rate limit that paces notifications and badge updates: a burst, then
// one event per interval, with time passed in.

#include "shell/support/token_bucket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using Clock = shell::TokenBucket::Clock;

// Tries to take a token at each time (ms after the start) and writes down
// which attempts were let through ("y") and which not ("n").
std::string attempts(std::size_t burst, Clock::duration every, const std::vector<int>& at_ms) {
  const auto start = Clock::time_point{} + 1000s;
  shell::TokenBucket bucket(burst, every, start);
  std::string taken;
  for (int ms : at_ms) taken += bucket.try_take(start + std::chrono::milliseconds(ms)) ? 'y' : 'n';
  return taken;
}

TEST(TokenBucket, LetsABurstThroughAndThenOneEventPerInterval) {
  struct Case {
    const char* what;
    std::size_t burst;
    std::chrono::milliseconds every;
    std::vector<int> at_ms;
    std::string taken;
  };
  const Case cases[] = {
      {"a full bucket lets its burst through at once", 3, 1000ms, {0, 0, 0, 0, 0}, "yyynn"},
      {"one token comes back per interval", 3, 1000ms, {0, 0, 0, 999, 1000, 1000, 1999, 2000}, "yyynynny"},
      {"a long pause refills the bucket to the burst, no more", 2, 1000ms, {0, 0, 10000, 10000, 10000}, "yyyyn"},
      {"time spent full is not saved up", 2, 1000ms, {5000, 5000, 5000, 5999, 6000}, "yynny"},
      {"the part of an interval already waited counts", 2, 1000ms, {0, 0, 1500, 2000, 2999, 3000}, "yyyyny"},
      {"a full bucket forgets the part it waited", 1, 1000ms, {0, 1500, 2000, 2499, 2500}, "yynny"},
      {"a burst of one is a plain rate", 1, 16ms, {0, 1, 15, 16, 17, 32}, "ynnyny"},
      {"ten, then one a second", 10, 1000ms, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 1000, 1000},
       "yyyyyyyyyynnyn"},
      {"a clock that goes back earns nothing", 1, 1000ms, {0, -5000, 999, 1000}, "ynny"},
  };
  for (const auto& c : cases) {
    // The clock going back is written as a negative time; the start is far
    // enough from zero for it.
    EXPECT_EQ(attempts(c.burst, c.every, c.at_ms), c.taken) << c.what;
  }
}

TEST(TokenBucket, SaysWhenTheNextTokenComesAndWhenItIsFull) {
  const auto start = Clock::time_point{} + 1000s;
  shell::TokenBucket bucket(2, 1000ms, start);
  EXPECT_TRUE(bucket.full(start));
  EXPECT_EQ(bucket.next_token_at(start), start);
  ASSERT_TRUE(bucket.try_take(start));
  EXPECT_FALSE(bucket.full(start));
  ASSERT_TRUE(bucket.try_take(start + 100ms));
  EXPECT_FALSE(bucket.available(start + 200ms));
  // The first token went at the start, so the next one is due a second later.
  EXPECT_EQ(bucket.next_token_at(start + 200ms), start + 1000ms);
  EXPECT_TRUE(bucket.available(start + 1000ms));
  EXPECT_FALSE(bucket.full(start + 1500ms));
  EXPECT_TRUE(bucket.full(start + 2000ms));
}

TEST(TokenBucket, RaisesAZeroBurstAndIntervalToTheSmallestThatWork) {
  const auto start = Clock::time_point{} + 1000s;
  shell::TokenBucket bucket(0, Clock::duration(0), start);
  EXPECT_TRUE(bucket.try_take(start));
  EXPECT_FALSE(bucket.try_take(start));
  EXPECT_TRUE(bucket.try_take(start + Clock::duration(1)));
}

}  // namespace
}  // namespace zelvo::testing
