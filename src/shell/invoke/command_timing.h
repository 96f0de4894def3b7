#pragma once

// Where the time of a page's command call goes, stage by stage, for the
// command benchmark (bench/commands). It is built into the application only
// when the build asks for it (the CMake option ZELVO_COMMAND_TIMING, on in the
// ci preset, off in release builds); without it every piece below is an empty
// inline stand-in and the application neither reads the environment for it
// nor prints anything. Built in, it is still off until start_if_asked() finds
// ZELVO_COMMAND_TIMING=1 in the environment at start-up; off, a stage costs
// one test of a flag. On, each call's stages are timed with the steady clock
// and kept by command name, and report() prints, at exit, the median, 99th
// percentile and mean per stage, plus the longest stall of the main loop that
// the backend measured.
//
// Stage timers nest: a stage timed inside another (the badge signal inside
// the dispatch) is taken out of the outer one, so every figure is the
// stage's own cost. Main thread only.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo::shell {

enum class CommandStage {
  Decode,       // reading the call's header and arguments
  AccessCheck,  // the access policy's verdict
  Dispatch,     // the command handler, without the stages below
  Emission,     // handing a D-Bus message to the bus
  Reply,        // handing the answer to the engine
};
inline constexpr std::size_t kCommandStageCount = 5;

std::string_view stage_name(CommandStage stage);

#if ZELVO_WITH_COMMAND_TIMING

namespace command_timing {

// Whether timing is on; set once at start-up, before any call.
bool on();
void turn_on();
// Whether the environment asks for timing (ZELVO_COMMAND_TIMING=1).
bool asked();
// Turns timing on when it is asked for.
void start_if_asked();

// The gap between two ticks of the main loop's 10 ms timer.
void loop_gap(std::chrono::nanoseconds gap);

// Everything timed so far, as one line of JSON: {"commands": {name:
// {"calls": n, "total": figures, stage: figures...}}, "loopTicks": n,
// "longestLoopGapMs": x, "loopTicksSinceFirstCall": n,
// "longestLoopGapSinceFirstCallMs": x}, figures being {"calls", "medianMs", "p99Ms", "meanMs", "maxMs"}.
std::string summary();
// Prints the summary on standard error, after "zelvo command timing: ", when
// timing is on.
void report();

}  // namespace command_timing

// Times one call: stage timers inside its life count towards it, and its
// figures are kept under `command` when it ends.
class CommandCallTiming {
 public:
  explicit CommandCallTiming(std::string_view command);
  ~CommandCallTiming();
  CommandCallTiming(const CommandCallTiming&) = delete;
  CommandCallTiming& operator=(const CommandCallTiming&) = delete;

  // The call turned out to be another one (its name is only known once its
  // header is read).
  void rename(std::string_view command);

 private:
  friend class StageTimer;
  bool on_;
  std::string command_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::nanoseconds stages_[kCommandStageCount] = {};
  bool seen_[kCommandStageCount] = {};
  CommandCallTiming* outer_ = nullptr;
};

// Times one stage of the call being timed, if any.
class StageTimer {
 public:
  explicit StageTimer(CommandStage stage);
  ~StageTimer();
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  bool on_;
  CommandStage stage_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::nanoseconds inner_{0};
  StageTimer* outer_ = nullptr;
};

#else  // a build without the timings: nothing to run, nothing to read

namespace command_timing {

constexpr bool on() { return false; }
inline void turn_on() {}
constexpr bool asked() { return false; }
inline void start_if_asked() {}
inline void loop_gap(std::chrono::nanoseconds) {}
inline void report() {}

}  // namespace command_timing

class CommandCallTiming {
 public:
  explicit CommandCallTiming(std::string_view) {}
  CommandCallTiming(const CommandCallTiming&) = delete;
  CommandCallTiming& operator=(const CommandCallTiming&) = delete;
  void rename(std::string_view) {}
};

class StageTimer {
 public:
  explicit StageTimer(CommandStage) {}
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;
};

#endif

}  // namespace zelvo::shell
