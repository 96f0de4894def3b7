/*
 * Measures command calls by scope: a CommandCallTiming lives as long as its call, and each
 * StageTimer created within it adds its time to that call on ending. The call's destructor then
 * files the total and the stages it saw under the command name, and summary() turns these samples
 * into JSON. current_call and current_stage point at the innermost live timers, each linked to the
 * one it replaced, so timers must end in reverse order of creation. Turn timing on before the
 * first call, since a timer settles whether it runs when it is built.
 */
#include "shell/invoke/command_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace zelvo::shell {

std::string_view stage_name(CommandStage stage) {
  switch (stage) {
    case CommandStage::Decode:
      return "decode";
    case CommandStage::AccessCheck:
      return "access check";
    case CommandStage::Dispatch:
      return "dispatch";
    case CommandStage::Emission:
      return "D-Bus emission";
    case CommandStage::Reply:
      return "reply";
  }
  return "?";
}

#if ZELVO_WITH_COMMAND_TIMING

namespace {

// The benchmark asks for the timings with this variable, read once, at
// start-up.
constexpr const char* kTimingVariable = "ZELVO_COMMAND_TIMING";

using Clock = std::chrono::steady_clock;

bool timing_on = false;
CommandCallTiming* current_call = nullptr;
StageTimer* current_stage = nullptr;

// Samples in nanoseconds, per command: the call's whole native time first,
// then one list per stage.
struct CommandSamples {
  std::vector<long long> total;
  std::vector<long long> stages[kCommandStageCount];
};
std::map<std::string, CommandSamples, std::less<>>& samples() {
  static std::map<std::string, CommandSamples, std::less<>> kept;
  return kept;
}
std::size_t loop_ticks = 0;
long long longest_loop_gap = 0;
// From the first command call on: start-up, which loads the engine, holds
// the loop for longer than any command and is not what the figure is for.
bool calls_seen = false;
std::size_t loop_ticks_with_calls = 0;
long long longest_loop_gap_with_calls = 0;

std::string figures(std::vector<long long> values) {
  if (values.empty()) return R"({"calls": 0})";
  std::sort(values.begin(), values.end());
  // Nearest rank, as the page's own measurements take it.
  auto rank = [&](double p) {
    // With 10 values, p = 50 gives ceil(5.0) = 5 and so index 4, the lower of the two middle ones;
    // p = 99 gives ceil(9.9) = 10, index 9, the largest.
    auto index = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, index == 0 ? 0 : index - 1)];
  };
  // Summed in floating point, so that a long run of samples cannot overflow an integer.
  long double sum = 0;
  for (long long value : values) sum += static_cast<long double>(value);
  char text[200];
  std::snprintf(text, sizeof text,
                R"({"calls": %zu, "medianMs": %.6f, "p99Ms": %.6f, "meanMs": %.6f, "maxMs": %.6f})", values.size(),
                static_cast<double>(rank(50)) / 1e6, static_cast<double>(rank(99)) / 1e6,
                static_cast<double>(sum / static_cast<long double>(values.size())) / 1e6,
                static_cast<double>(values.back()) / 1e6);
  return text;
}

// Command names come from pages: only plain characters go into the JSON.
std::string json_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == ':' || c == '-';
    // Works byte by byte, so a two-byte UTF-8 letter becomes two question marks. Quotes and
    // backslashes are replaced too, which is why nothing needs escaping.
    out += plain ? c : '?';
  }
  return out + "\"";
}

}  // namespace

namespace command_timing {

bool on() { return timing_on; }
void turn_on() { timing_on = true; }

bool asked() {
  const char* value = std::getenv(kTimingVariable);
  return value && std::string_view(value) == "1";
}

void start_if_asked() {
  if (asked()) turn_on();
}

void loop_gap(std::chrono::nanoseconds gap) {
  ++loop_ticks;
  longest_loop_gap = std::max<long long>(longest_loop_gap, gap.count());
  if (!calls_seen) return;
  ++loop_ticks_with_calls;
  longest_loop_gap_with_calls = std::max<long long>(longest_loop_gap_with_calls, gap.count());
}

std::string summary() {
  std::string out = R"({"commands": {)";
  bool first = true;
  for (const auto& [name, kept] : samples()) {
    if (!first) out += ", ";
    first = false;
    out += json_name(name) + R"(: {"total": )" + figures(kept.total);
    for (std::size_t i = 0; i < kCommandStageCount; ++i) {
      out += ", \"" + std::string(stage_name(static_cast<CommandStage>(i))) + "\": " + figures(kept.stages[i]);
    }
    out += "}";
  }
  char loop[256];
  // The text starts with the brace that closes "commands".
  std::snprintf(loop, sizeof loop,
                R"(}, "loopTicks": %zu, "longestLoopGapMs": %.3f, "loopTicksSinceFirstCall": %zu, )"
                R"("longestLoopGapSinceFirstCallMs": %.3f})",
                loop_ticks, static_cast<double>(longest_loop_gap) / 1e6, loop_ticks_with_calls,
                static_cast<double>(longest_loop_gap_with_calls) / 1e6);
  return out + loop;
}

void report() {
  if (!timing_on) return;
  std::fprintf(stderr, "zelvo command timing: %s\n", summary().c_str());
  std::fflush(stderr);
}

}  // namespace command_timing

CommandCallTiming::CommandCallTiming(std::string_view command) : on_(timing_on) {
  if (!on_) return;
  calls_seen = true;
  command_ = std::string(command);
  // A call begun inside another takes its place until it ends; stages timed meanwhile count for
  // the inner call only.
  outer_ = std::exchange(current_call, this);
  start_ = Clock::now();
}

void CommandCallTiming::rename(std::string_view command) {
  if (on_) command_ = std::string(command);
}

CommandCallTiming::~CommandCallTiming() {
  if (!on_) return;
  const auto total = Clock::now() - start_;
  current_call = outer_;
  // The name is looked up only now, so a rename() during the call moves all of its time.
  auto& kept = samples()[command_];
  kept.total.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(total).count());
  for (std::size_t i = 0; i < kCommandStageCount; ++i) {
    // A stage that was never entered leaves no sample, so its figures cover only the calls that
    // had it, and its count can be lower than the total's.
    if (seen_[i]) kept.stages[i].push_back(stages_[i].count());
  }
}

StageTimer::StageTimer(CommandStage stage) : on_(timing_on && current_call != nullptr), stage_(stage) {
  if (!on_) return;
  outer_ = std::exchange(current_stage, this);
  start_ = Clock::now();
}

StageTimer::~StageTimer() {
  if (!on_) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_);
  current_stage = outer_;
  // The outer stage gets the full elapsed time, nested stages included: a 10 ms dispatch around a
  // 3 ms emission has 3 ms in inner_ and records 7 ms.
  if (outer_) outer_->inner_ += elapsed;
  if (current_call) {
    const auto index = static_cast<std::size_t>(stage_);
    // Added rather than set: a stage entered twice in one call yields one sample, the sum of both.
    current_call->stages_[index] += elapsed - inner_;
    current_call->seen_[index] = true;
  }
}

#endif  // ZELVO_WITH_COMMAND_TIMING

}  // namespace zelvo::shell
