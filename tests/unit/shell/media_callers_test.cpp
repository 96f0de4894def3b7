#include "shell/window/media_callers.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::shell {
namespace {

using Clock = MediaCallers::Clock;
using std::chrono::seconds;

url::Origin origin(const char* page) { return url::URL::parse(page)->origin(); }

constexpr MediaDevices kCamera{.camera = true};
constexpr MediaDevices kMicrophone{.microphone = true};
constexpr MediaDevices kBoth{.camera = true, .microphone = true};
constexpr MediaDevices kScreen{.screen = true};

const url::Origin kPanel = origin("https://zelvo.com.br/panel");
const url::Origin kVideo = origin("https://video.exemplo.com.br/sala");

std::string taken(MediaCallers& callers, MediaDevices devices, Clock::time_point now) {
  auto found = callers.take(devices, now);
  return found ? found->serialize() : "nothing";
}

TEST(MediaCallers, ARequestTakesTheEarliestCallThatAskedForItsDevices) {
  const auto now = Clock::now();
  MediaCallers callers;
  callers.called("a-1", kVideo, kMicrophone, now);
  callers.called("b-1", kPanel, kBoth, now);
  callers.called("a-2", kVideo, kScreen, now);
  // A camera request is not the microphone call's; the engine may leave out
  // a device the machine lacks, so a call for both covers a camera request.
  EXPECT_EQ(taken(callers, kCamera, now), "https://zelvo.com.br");
  EXPECT_EQ(taken(callers, kCamera, now), "nothing");
  EXPECT_EQ(taken(callers, kScreen, now), "https://video.exemplo.com.br");
  EXPECT_EQ(taken(callers, kBoth, now), "nothing");
  EXPECT_EQ(taken(callers, kMicrophone, now), "https://video.exemplo.com.br");
  EXPECT_EQ(callers.waiting(), 0u);
}

TEST(MediaCallers, SettledAndOldCallsAreForgotten) {
  const auto now = Clock::now();
  MediaCallers callers;
  // Refused by the engine itself (a frame that was not given the camera):
  // settled before any request could take it.
  callers.called("x-1", kVideo, kCamera, now);
  callers.settled("x-1");
  callers.settled("unknown");
  EXPECT_EQ(taken(callers, kCamera, now), "nothing");

  callers.called("p-1", kPanel, kCamera, now);
  EXPECT_EQ(taken(callers, kCamera, now + MediaCallers::kLifetime + seconds(1)), "nothing");
  callers.called("p-2", kPanel, kCamera, now);
  EXPECT_EQ(taken(callers, kCamera, now + MediaCallers::kLifetime), "https://zelvo.com.br");
}

TEST(MediaCallers, OnlyTheLatestFewWait) {
  const auto now = Clock::now();
  MediaCallers callers;
  callers.called("first", kPanel, kCamera, now);
  for (size_t i = 0; i < MediaCallers::kMaxWaiting; ++i) callers.called("v-" + std::to_string(i), kVideo, kMicrophone, now);
  EXPECT_EQ(callers.waiting(), MediaCallers::kMaxWaiting);
  EXPECT_EQ(taken(callers, kCamera, now), "nothing");
}

}  // namespace
}  // namespace zelvo::shell
