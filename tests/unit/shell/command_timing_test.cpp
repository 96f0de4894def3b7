#include "shell/invoke/command_timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Compiled twice: into the shell's unit tests, as the build has the timings
// (ZELVO_COMMAND_TIMING), and into command_timing_off_tests without them, as
// a release build has it.

namespace zelvo::shell {
namespace {

TEST(CommandTiming, TheEnvironmentTurnsItOnOnlyInABuildWithIt) {
  ::setenv("ZELVO_COMMAND_TIMING", "1", 1);
  command_timing::start_if_asked();
#if ZELVO_WITH_COMMAND_TIMING
  ASSERT_TRUE(command_timing::on());
  {
    CommandCallTiming call("set_badge");
    StageTimer stage(CommandStage::Dispatch);
  }
  const std::string summary = command_timing::summary();
  EXPECT_NE(summary.find(R"("set_badge": {"total": {"calls": 1)"), std::string::npos) << summary;
#else
  // A release build: nothing is read, nothing turns on, nothing is kept.
  EXPECT_FALSE(command_timing::on());
  {
    CommandCallTiming call("set_badge");
    StageTimer stage(CommandStage::Dispatch);
  }
  command_timing::report();
  EXPECT_FALSE(command_timing::on());
#endif
}

TEST(CommandTiming, OnlyTheVariableSetToOneAsksForIt) {
  const struct {
    const char* value;  // nullptr: not set
    bool asked;
  } cases[] = {{"1", true}, {nullptr, false}, {"", false}, {"0", false}, {"yes", false}, {"11", false}};
  for (const auto& c : cases) {
    if (c.value)
      ::setenv("ZELVO_COMMAND_TIMING", c.value, 1);
    else
      ::unsetenv("ZELVO_COMMAND_TIMING");
    // A build without the timings never asks, whatever the environment says.
    EXPECT_EQ(command_timing::asked(), ZELVO_WITH_COMMAND_TIMING && c.asked) << (c.value ? c.value : "(not set)");
  }
}

}  // namespace
}  // namespace zelvo::shell
