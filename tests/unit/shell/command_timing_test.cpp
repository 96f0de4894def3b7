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

#if ZELVO_WITH_COMMAND_TIMING
TEST(CommandTiming, StaysOffWithoutTheVariable) {
  for (const char* value : {"", "0", "yes", "11"}) {
    ::setenv("ZELVO_COMMAND_TIMING", value, 1);
    command_timing::start_if_asked();
    EXPECT_FALSE(command_timing::on()) << '"' << value << '"';
  }
  ::unsetenv("ZELVO_COMMAND_TIMING");
  command_timing::start_if_asked();
  EXPECT_FALSE(command_timing::on());
}
#endif

}  // namespace
}  // namespace zelvo::shell
