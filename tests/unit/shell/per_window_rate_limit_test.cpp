// The per-window rate limit, at the launch pace: a burst of three per window,
// then one a second, the rest refused; windows counted apart, and the
// buckets of quiet windows forgotten once many are kept.

#include "shell/support/per_window_rate_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/desktop/launch_pace.h"
#include "shell/support/token_bucket.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using Clock = shell::PerWindowRateLimit::Clock;

struct Attempt {
  int ms;
  std::string window;
};

// One letter per attempt: A admitted, r refused.
std::string run(const std::vector<Attempt>& attempts) {
  auto limit = shell::make_launch_limit();
  const auto start = Clock::time_point{} + 1000s;
  std::string verdicts;
  for (const auto& attempt : attempts) verdicts += limit.admit(attempt.window, start + attempt.ms * 1ms) ? "A" : "r";
  return verdicts;
}

struct Case {
  const char* name;
  std::vector<Attempt> attempts;
  const char* verdicts;
};

TEST(PerWindowRateLimit, FollowsTheTable) {
  const std::vector<Case> cases = {
      {"three at once pass", {{0, "main"}, {0, "main"}, {0, "main"}}, "AAA"},
      {"the fourth at once is refused", {{0, "main"}, {0, "main"}, {0, "main"}, {0, "main"}}, "AAAr"},
      {"a second later one more passes",
       {{0, "main"}, {0, "main"}, {0, "main"}, {10, "main"}, {1000, "main"}, {1001, "main"}},
       "AAArAr"},
      {"windows are counted apart",
       {{0, "main"}, {0, "main"}, {0, "main"}, {0, "backoffice"}, {0, "main"}, {0, "backoffice"}},
       "AAAArA"},
      {"a long pause fills the bucket to the burst and no further",
       {{0, "main"}, {0, "main"}, {0, "main"}, {60000, "main"}, {60000, "main"}, {60000, "main"}, {60000, "main"}},
       "AAAAAAr"},
      {"refills count whole seconds, keeping the rest",
       {{0, "main"}, {0, "main"}, {0, "main"}, {1500, "main"}, {1999, "main"}, {2000, "main"}, {2001, "main"}},
       "AAAArAr"},
      {"one a second keeps passing", {{0, "a"}, {0, "a"}, {0, "a"}, {1000, "a"}, {2000, "a"}, {3000, "a"}}, "AAAAAA"},
      {"a clock that goes back gains nothing",
       {{5000, "main"}, {5000, "main"}, {5000, "main"}, {0, "main"}, {5999, "main"}, {6000, "main"}},
       "AAArrA"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.attempts), c.verdicts) << c.name;
}

TEST(PerWindowRateLimit, ThreeHundredAtOnceAdmitOnlyTheBurst) {
  auto limit = shell::make_launch_limit();
  const auto now = Clock::time_point{} + 5s;
  int admitted = 0;
  for (int i = 0; i < 300; ++i) admitted += limit.admit("main", now);
  EXPECT_EQ(admitted, 3);
}

TEST(PerWindowRateLimit, ManyWindowsForgetOnlyTheQuietOnes) {
  auto limit = shell::make_launch_limit();
  const auto start = Clock::time_point{} + 5s;
  // One window has used up its burst; then more windows than are kept come,
  // each acting once (their buckets are not full, so they are kept too).
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.admit("busy", start));
  for (std::size_t i = 0; i < 2 * shell::PerWindowRateLimit::kKeptWindows; ++i)
    EXPECT_TRUE(limit.admit("popup-" + std::to_string(i), start));
  // The busy window is still counted: it is not let go by the others' coming.
  EXPECT_FALSE(limit.admit("busy", start));
  // Once every bucket is full again, a newcomer makes room and the busy
  // window starts afresh.
  const auto later = start + 10s;
  EXPECT_TRUE(limit.admit("newcomer", later));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.admit("busy", later));
  EXPECT_FALSE(limit.admit("busy", later));
}

TEST(TokenBucket, BurstAndPeriodAreTheCallersChoice) {
  const auto start = Clock::time_point{} + 1s;
  shell::TokenBucket bucket(10, 100ms, start);
  int taken = 0;
  for (int i = 0; i < 20; ++i) taken += bucket.try_take(start);
  EXPECT_EQ(taken, 10);
  EXPECT_FALSE(bucket.try_take(start + 99ms));
  EXPECT_TRUE(bucket.try_take(start + 100ms));
  EXPECT_FALSE(bucket.try_take(start + 150ms));
  // Half a second gives five more.
  taken = 0;
  for (int i = 0; i < 20; ++i) taken += bucket.try_take(start + 650ms);
  EXPECT_EQ(taken, 5);
}

}  // namespace
}  // namespace zelvo::testing
