// The run-state machine: what the run-event handler hears, in which order,
// and what a run answers, for every way a run can go.

#include "shell/support/run_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake_shell.h"

namespace zelvo::testing {
namespace {

using shell::RunEvent;

std::string name(RunEvent event) {
  switch (event) {
    case RunEvent::Ready:
      return "ready";
    case RunEvent::Reopen:
      return "reopen";
    case RunEvent::TrayHidden:
      return "tray-hidden";
    case RunEvent::ExitRequested:
      return "exit-requested";
    case RunEvent::Exit:
      return "exit";
  }
  return "?";
}

TEST(RunState, ReportsEachPhaseOnceAndAnswersTheRightCode) {
  // Steps: "ready", "exit:<code>", "reopen"; the run ends after the last
  // with the loop's own status 9.
  struct Case {
    std::vector<std::string> steps;
    std::vector<std::string> heard;
    int code;
  };
  const std::vector<Case> cases = {
      {{}, {}, 9},
      {{"ready"}, {"setup", "ready", "exit"}, 0},
      {{"ready", "exit:0"}, {"setup", "ready", "exit-requested", "exit"}, 0},
      {{"ready", "exit:3"}, {"setup", "ready", "exit-requested", "exit"}, 3},
      // Asked again: announced once, the last code counts.
      {{"ready", "exit:3", "exit:4"}, {"setup", "ready", "exit-requested", "exit"}, 4},
      {{"ready", "reopen", "reopen", "exit:0"}, {"setup", "ready", "reopen", "reopen", "exit-requested", "exit"}, 0},
      // An exit before the loop was ready: announced, but the run never
      // started, so no exit is reported and the loop's status is answered.
      {{"exit:5"}, {"exit-requested"}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.steps));
    FakeApp app;
    std::vector<std::string> heard;
    shell::RunState state(app, [&](shell::App& given) -> Status {
      EXPECT_EQ(&given, &app);
      heard.push_back("setup");
      return {};
    });
    state.set_handler([&](shell::App& given, RunEvent event) {
      EXPECT_EQ(&given, &app);
      heard.push_back(name(event));
    });
    for (const auto& step : c.steps) {
      if (step == "ready") {
        EXPECT_FALSE(state.ready());
        state.become_ready();
        EXPECT_TRUE(state.ready());
      } else if (step == "reopen") {
        state.report(RunEvent::Reopen);
      } else {
        state.request_exit(std::stoi(step.substr(5)));
      }
    }
    EXPECT_EQ(state.end(9), c.code);
    EXPECT_EQ(heard, c.heard);
  }
}

TEST(RunState, WorksWithoutASetupStepOrAHandler) {
  FakeApp app;
  shell::RunState quiet(app, nullptr);
  quiet.become_ready();
  quiet.request_exit(2);
  EXPECT_EQ(quiet.end(0), 2);

  std::vector<RunEvent> heard;
  shell::RunState no_setup(app, nullptr);
  no_setup.set_handler([&](shell::App&, RunEvent event) { heard.push_back(event); });
  no_setup.become_ready();
  EXPECT_EQ(heard, std::vector<RunEvent>{RunEvent::Ready});
}

TEST(RunState, AFailedSetupEndsTheProcessWithItsReasonBeforeReady) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        FakeApp app;
        shell::RunState state(app, [](shell::App&) -> Status { return make_error("no panel origin"); });
        state.set_handler([](shell::App&, RunEvent event) {
          if (event == RunEvent::Ready) std::fprintf(stderr, "ready was reported\n");
        });
        state.become_ready();
      },
      "^Failed to setup app: error encountered during setup hook: no panel origin\n$");
}

}  // namespace
}  // namespace zelvo::testing
