// The pace of launches: a burst of three per window, then one a second, the
// rest dropped; the first drop of a run is told apart so that it alone is
// reported.

#include "shell/desktop/launch_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/support/token_bucket.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using Clock = shell::LaunchLimiter::Clock;

// One launch request: ms counts from the start of the run, and window is the key its allowance is
// kept under.
struct Attempt {
  int ms;
  std::string window;
};

// Turns a verdict into one character, so that a whole run compares as a short string. The question
// mark appears in no expected string, so a verdict outside the three cases fails the row.
std::string letter(shell::LaunchVerdict verdict) {
  switch (verdict) {
    case shell::LaunchVerdict::Launch:
      return "L";
    case shell::LaunchVerdict::DropFirst:
      return "D";
    case shell::LaunchVerdict::DropFollowing:
      return "d";
  }
  return "?";
}

// One letter per attempt: L launch, D first drop of a run, d later drop.
std::string run(const std::vector<Attempt>& attempts) {
  // One limiter serves the whole run, because the verdicts depend on the tokens and drops left by
  // earlier attempts.
  shell::LaunchLimiter limiter;
  // Times are computed from a made-up start, so even the one-minute pause needs no sleeping.
  const auto start = Clock::time_point{} + 1000s;
  std::string verdicts;
  for (const auto& attempt : attempts) verdicts += letter(limiter.admit(attempt.window, start + attempt.ms * 1ms));
  return verdicts;
}

struct Case {
  const char* name;
  std::vector<Attempt> attempts;
  const char* verdicts;
};

TEST(LaunchLimiter, FollowsTheTable) {
  // In the row about whole seconds, the attempt at 1500 gains one token and the spare 500 ms is
  // kept. So 1999 is dropped, 2000 passes, and 2001 is a first drop again because a launch ended
  // the previous run. In the row where the clock goes back, time still counts from 5000: 5999
  // brings nothing and 6000 brings a token.
  const std::vector<Case> cases = {
      {"three at once pass", {{0, "main"}, {0, "main"}, {0, "main"}}, "LLL"},
      {"the fourth at once is the first drop", {{0, "main"}, {0, "main"}, {0, "main"}, {0, "main"}}, "LLLD"},
      {"later drops of the run are not first",
       {{0, "main"}, {0, "main"}, {0, "main"}, {1, "main"}, {2, "main"}, {999, "main"}},
       "LLLDdd"},
      {"a second later one more passes, and a new run of drops begins",
       {{0, "main"}, {0, "main"}, {0, "main"}, {10, "main"}, {1000, "main"}, {1001, "main"}},
       "LLLDLD"},
      {"windows are counted apart",
       {{0, "main"}, {0, "main"}, {0, "main"}, {0, "backoffice"}, {0, "main"}, {0, "backoffice"}},
       "LLLLDL"},
      {"a long pause fills the bucket to the burst and no further",
       {{0, "main"}, {0, "main"}, {0, "main"}, {60000, "main"}, {60000, "main"}, {60000, "main"}, {60000, "main"}},
       "LLLLLLD"},
      {"refills count whole seconds, keeping the rest",
       {{0, "main"}, {0, "main"}, {0, "main"}, {1500, "main"}, {1999, "main"}, {2000, "main"}, {2001, "main"}},
       "LLLLDLD"},
      {"one a second keeps passing", {{0, "a"}, {0, "a"}, {0, "a"}, {1000, "a"}, {2000, "a"}, {3000, "a"}}, "LLLLLL"},
      {"a clock that goes back gains nothing",
       {{5000, "main"}, {5000, "main"}, {5000, "main"}, {0, "main"}, {5999, "main"}, {6000, "main"}},
       "LLLDdL"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.attempts), c.verdicts) << c.name;
}

TEST(LaunchLimiter, ThreeHundredAtOnceLaunchOnlyTheBurst) {
  shell::LaunchLimiter limiter;
  const auto now = Clock::time_point{} + 5s;
  int launched = 0;
  int first_drops = 0;
  for (int i = 0; i < 300; ++i) {
    const auto verdict = limiter.admit("main", now);
    // A bool adds as 0 or 1, so both counters tally matches. 297 attempts are dropped here, but
    // just one may be the reported kind.
    launched += verdict == shell::LaunchVerdict::Launch;
    first_drops += verdict == shell::LaunchVerdict::DropFirst;
  }
  EXPECT_EQ(launched, 3);
  EXPECT_EQ(first_drops, 1);
}

TEST(TokenBucket, BurstAndPeriodAreTheCallersChoice) {
  const auto start = Clock::time_point{} + 1s;
  shell::TokenBucket bucket(10, 100ms, start);
  int taken = 0;
  for (int i = 0; i < 20; ++i) taken += bucket.try_take(start);
  EXPECT_EQ(taken, 10);
  // The bucket was emptied at start, so its first new token is due a full 100 ms later and not a
  // moment before.
  EXPECT_FALSE(bucket.try_take(start + 99ms));
  EXPECT_TRUE(bucket.try_take(start + 100ms));
  EXPECT_FALSE(bucket.try_take(start + 150ms));
  // Half a second gives five more.
  taken = 0;
  // The last token came in at 100 ms, so 550 ms have passed by 650: five whole periods, with 50 ms
  // left over. The other 15 tries must fail.
  for (int i = 0; i < 20; ++i) taken += bucket.try_take(start + 650ms);
  EXPECT_EQ(taken, 5);
}

}  // namespace
}  // namespace zelvo::testing
