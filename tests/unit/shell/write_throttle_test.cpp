// The pace of the state file's writes: at most one a second, never the same
// content twice in a row.

#include "shell/window/write_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using Clock = shell::WriteThrottle::Clock;

// One step: at `ms`, either a change ("change") or the end of the wait with
// the content offered ("due:<content>"), or a write outside ("wrote:<content>").
struct Step {
  int ms;
  std::string what;
};

// What each step answered: for a change the wait in ms or "-" for none, for
// a due step "write" or "skip".
std::vector<std::string> run(const std::vector<Step>& steps) {
  shell::WriteThrottle throttle(1s);
  const auto start = Clock::time_point{} + 100s;
  std::vector<std::string> answers;
  for (const auto& step : steps) {
    const auto now = start + std::chrono::milliseconds(step.ms);
    if (step.what == "change") {
      auto wait = throttle.changed(now);
      answers.push_back(wait ? std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*wait).count())
                             : "-");
    } else if (step.what.starts_with("due:")) {
      answers.push_back(throttle.due(now, step.what.substr(4)) ? "write" : "skip");
    } else if (step.what.starts_with("wrote:")) {
      throttle.written(now, step.what.substr(6));
      answers.push_back("ok");
    }
  }
  return answers;
}

TEST(WriteThrottle, WritesAtMostOnceASecondAndNeverTheSameContent) {
  struct Case {
    std::vector<Step> steps;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      // The first change is written at once.
      {{{0, "change"}, {0, "due:a"}}, {"0", "write"}},
      // A change soon after a write waits for the rest of the second.
      {{{0, "change"}, {0, "due:a"}, {300, "change"}, {1000, "due:b"}}, {"0", "write", "700", "write"}},
      // Changes during a wait join it.
      {{{0, "change"}, {0, "due:a"}, {300, "change"}, {500, "change"}, {900, "change"}, {1000, "due:b"}},
       {"0", "write", "700", "-", "-", "write"}},
      // Content equal to the last written is not written again.
      {{{0, "change"}, {0, "due:a"}, {2000, "change"}, {2000, "due:a"}}, {"0", "write", "0", "skip"}},
      // A skipped write does not count as a write: the next change may go at
      // once, one second after the real one.
      {{{0, "change"}, {0, "due:a"}, {400, "change"}, {1000, "due:a"}, {1200, "change"}, {1200, "due:c"}},
       {"0", "write", "600", "skip", "0", "write"}},
      // A write made elsewhere (at exit) counts for both rules.
      {{{0, "wrote:a"}, {100, "change"}, {1000, "due:a"}}, {"ok", "900", "skip"}},
      // Long after the last write, a change goes at once.
      {{{0, "change"}, {0, "due:a"}, {5000, "change"}, {5000, "due:b"}}, {"0", "write", "0", "write"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(run(cases[i].steps), cases[i].answers) << i;
}

}  // namespace
}  // namespace zelvo::testing
