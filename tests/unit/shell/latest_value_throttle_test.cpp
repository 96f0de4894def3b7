// Badge updates paced to a burst and then one per interval, the latest value
// winning and always going out in the end.

#include "shell/support/latest_value_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using Throttle = shell::LatestValueThrottle<int>;
using Clock = Throttle::Clock;

// One step at `ms`: offer `value`, or (value < 0) the timer fired and due()
// is called. The answers: "send N" for a value to send, "wake T" for a
// wake-up asked for at T ms, "-" for neither.
struct Step {
  int ms;
  int value;
};

std::vector<std::string> run(std::size_t burst, Clock::duration interval, const std::vector<Step>& steps) {
  const auto start = Clock::time_point{} + 1000s;
  Throttle throttle(burst, interval, start);
  auto ms_of = [start](Clock::time_point at) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at - start).count());
  };
  std::vector<std::string> answers;
  for (const auto& step : steps) {
    const auto now = start + std::chrono::milliseconds(step.ms);
    if (step.value >= 0) {
      auto offer = throttle.offer(step.value, now);
      if (offer.send_now)
        answers.push_back("send " + std::to_string(*offer.send_now));
      else if (offer.wake_at)
        answers.push_back("wake " + ms_of(*offer.wake_at));
      else
        answers.push_back("-");
    } else {
      auto due = throttle.due(now);
      if (due)
        answers.push_back("send " + std::to_string(*due));
      else if (throttle.held())
        answers.push_back("wake " + ms_of(throttle.wake_at(now)));
      else
        answers.push_back("-");
    }
  }
  return answers;
}

constexpr int kTimer = -1;

TEST(LatestValueThrottle, SendsABurstThenTheLatestValueOncePerInterval) {
  struct Case {
    const char* what;
    std::size_t burst;
    std::vector<Step> steps;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"sparse updates all go out at once", 1, {{0, 3}, {20, 4}, {40, 5}}, {"send 3", "send 4", "send 5"}},
      {"a burst goes out at once", 3, {{0, 3}, {1, 0}, {2, 0}}, {"send 3", "send 0", "send 0"}},
      {"past the burst the value waits for the next token",
       1,
       {{0, 1}, {5, 2}, {16, kTimer}},
       {"send 1", "wake 16", "send 2"}},
      {"held values are replaced and only the latest goes out",
       1,
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {16, kTimer}},
       {"send 1", "wake 16", "-", "-", "send 4"}},
      {"a value offered while one is held waits behind it, never overtakes it",
       1,
       {{0, 1}, {1, 2}, {20, 3}, {20, kTimer}},
       {"send 1", "wake 16", "-", "send 3"}},
      {"a timer that fires early asks to be started again",
       1,
       {{0, 1}, {1, 2}, {10, kTimer}, {16, kTimer}},
       {"send 1", "wake 16", "wake 16", "send 2"}},
      {"a timer with nothing held sends nothing", 1, {{0, 1}, {16, kTimer}}, {"send 1", "-"}},
      {"after the held value went out the pace goes on",
       2,
       {{0, 1}, {0, 2}, {0, 3}, {16, kTimer}, {17, 4}, {32, kTimer}},
       {"send 1", "send 2", "wake 16", "send 3", "wake 32", "send 4"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.burst, 16ms, c.steps), c.answers) << c.what;
}

TEST(LatestValueThrottle, AFloodCostsOneSendPerIntervalAndEndsOnTheLastValue) {
  const auto start = Clock::time_point{} + 1000s;
  Throttle throttle(4, 16ms, start);
  std::vector<int> sent;
  bool waiting = false;
  auto wake = start;
  // 100,000 updates over one second, with the timer run when it is due.
  for (int i = 0; i < 100000; ++i) {
    const auto now = start + std::chrono::microseconds(i * 10);
    if (waiting && now >= wake) {
      waiting = false;
      if (auto value = throttle.due(now)) {
        sent.push_back(*value);
      } else if (throttle.held()) {
        waiting = true;
        wake = throttle.wake_at(now);
      }
    }
    auto offer = throttle.offer(i, now);
    if (offer.send_now) sent.push_back(*offer.send_now);
    if (offer.wake_at) {
      waiting = true;
      wake = *offer.wake_at;
    }
  }
  ASSERT_TRUE(waiting);
  auto last = throttle.due(wake);
  ASSERT_TRUE(last.has_value());
  sent.push_back(*last);
  EXPECT_EQ(sent.back(), 99999);
  // The burst of 4, then one per 16 ms over a second.
  EXPECT_LE(sent.size(), 4u + 1000u / 16u + 1u);
  EXPECT_GE(sent.size(), 4u + 1000u / 16u - 1u);
  EXPECT_FALSE(throttle.held().has_value());
}

TEST(LatestValueThrottle, HandsOverTheHeldValueAtTheEnd) {
  const auto start = Clock::time_point{} + 1000s;
  Throttle throttle(1, 16ms, start);
  ASSERT_TRUE(throttle.offer(1, start).send_now.has_value());
  EXPECT_TRUE(throttle.offer(2, start).wake_at.has_value());
  EXPECT_EQ(throttle.take_held(), 2);
  EXPECT_FALSE(throttle.take_held().has_value());
  // With nothing held the next offer waits for its token again.
  EXPECT_TRUE(throttle.offer(3, start + 1ms).wake_at.has_value());
}

}  // namespace
}  // namespace zelvo::testing
