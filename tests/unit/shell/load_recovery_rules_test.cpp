// The recovery rules: which failed loads get the error page, the pause
// before each try, the crash-loop limit, and how the error page is filled.

#include "shell/window/load_recovery_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using shell::CrashAnswer;
using shell::LoadFailure;

TEST(LoadRecoveryRules, OnlyUnreachableOrSilentServersGetTheErrorPage) {
  struct Case {
    LoadFailure failure;
    bool error_page;
  };
  const Case cases[] = {
      {LoadFailure::Network, true}, {LoadFailure::TimedOut, true}, {LoadFailure::Cancelled, false},
      {LoadFailure::Policy, false}, {LoadFailure::Other, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::gets_error_page(c.failure), c.error_page) << static_cast<int>(c.failure);
}

TEST(LoadRecoveryRules, RetryPauseDoublesUpToOneMinute) {
  struct Case {
    int failures;
    std::chrono::seconds delay;
  };
  const Case cases[] = {{0, 2s},  {1, 2s},  {2, 4s},  {3, 8s},   {4, 16s},
                        {5, 32s}, {6, 60s}, {7, 60s}, {40, 60s}, {1 << 30, 60s}};
  for (const auto& c : cases) EXPECT_EQ(shell::retry_delay(c.failures), c.delay) << c.failures;
}

TEST(LoadRecoveryRules, ThirdCrashWithinAMinuteStopsReloading) {
  // Each case: the seconds at which crashes happen, and the answers.
  struct Case {
    std::vector<int> at;
    std::vector<CrashAnswer> answers;
  };
  constexpr auto R = CrashAnswer::Reload;
  constexpr auto E = CrashAnswer::ShowErrorPage;
  const Case cases[] = {
      {{0}, {R}},
      {{0, 1}, {R, R}},
      {{0, 1, 2}, {R, R, E}},
      {{0, 30, 59}, {R, R, E}},
      // The first has left the minute by the third.
      {{0, 30, 60}, {R, R, R}},
      {{0, 30, 60, 61}, {R, R, R, E}},
      {{0, 100, 200, 300}, {R, R, R, R}},
      {{0, 1, 2, 3, 200}, {R, R, E, E, R}},
  };
  const auto start = shell::RecoveryClock::time_point{} + 1000s;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    shell::CrashLoopGuard guard;
    std::vector<CrashAnswer> answers;
    for (int second : cases[i].at) answers.push_back(guard.crashed(start + std::chrono::seconds(second)));
    EXPECT_EQ(answers, cases[i].answers) << "case " << i;
  }
}

TEST(LoadRecoveryRules, ErrorPageIsFilledEscaped) {
  struct Case {
    std::string page;
    shell::ErrorPageText text;
    std::string filled;
  };
  const Case cases[] = {
      {"<p>__ADDRESS__</p><i>__TECHNICAL__</i><b data-s=\"__RETRY_SECONDS__\"></b>",
       {"http://127.0.0.1:8001/panel", "Connection refused", 4},
       "<p>http://127.0.0.1:8001/panel</p><i>Connection refused</i><b data-s=\"4\"></b>"},
      {"__ADDRESS__|__ADDRESS__",
       {"http://a/?q=<script>&x=\"'", "", 0},
       "http://a/?q=&lt;script&gt;&amp;x=&quot;&#39;|http://a/?q=&lt;script&gt;&amp;x=&quot;&#39;"},
      // A value that holds a placeholder is not filled again.
      {"__TECHNICAL__ __RETRY_SECONDS__", {"", "__ADDRESS__", -3}, "__ADDRESS__ 0"},
      {"sem marcadores", {"x", "y", 2}, "sem marcadores"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(shell::fill_error_page(cases[i].page, cases[i].text), cases[i].filled) << "case " << i;
}

}  // namespace
}  // namespace zelvo::testing
