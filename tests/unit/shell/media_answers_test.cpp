/*
 * Checks how allow and refuse answers to camera and microphone requests are stored and combined,
 * and how the question put to the user is worded. The tests file answers with remember and read
 * them back with recall, under a key made of the requesting origin and the origin of the page
 * around it, in that order. A request for several devices is answered from what is known of each
 * one. Every test builds its own store, so no answer carries over from one to another.
 */
#include "shell/window/media_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::shell {
namespace {

url::Origin origin(const char* page) { return url::URL::parse(page)->origin(); }

constexpr MediaDevices kCamera{.camera = true};
constexpr MediaDevices kMicrophone{.microphone = true};
constexpr MediaDevices kBoth{.camera = true, .microphone = true};
constexpr MediaDevices kScreen{.screen = true};

const url::Origin kPanel = origin("https://zelvo.com.br/panel");
const url::Origin kBackOffice = origin("https://backoffice.zelvo.com.br/");
const url::Origin kVideo = origin("https://video.exemplo.com.br/sala");

TEST(MediaAnswers, EachDeviceIsRememberedApartForItsOrigin) {
  MediaAnswers answers;
  EXPECT_EQ(answers.recall(kPanel, kPanel, kCamera), MediaAnswer::Unknown);
  answers.remember(kPanel, kPanel, kCamera, true);
  struct Case {
    // References are enough here because the rows bind to the namespace-scope constants, which
    // outlive the table.
    const url::Origin& requester;
    const url::Origin& page;
    MediaDevices devices;
    MediaAnswer expected;
  };
  const Case cases[] = {
      {kPanel, kPanel, kCamera, MediaAnswer::Allowed},
      // The microphone was never asked for.
      {kPanel, kPanel, kMicrophone, MediaAnswer::Unknown},
      {kPanel, kPanel, kBoth, MediaAnswer::Unknown},
      // Another site, and the same site as a frame of another site's page.
      {kBackOffice, kBackOffice, kCamera, MediaAnswer::Unknown},
      {kPanel, kBackOffice, kCamera, MediaAnswer::Unknown},
      {kVideo, kPanel, kCamera, MediaAnswer::Unknown},
      // The screen is asked for every time.
      {kPanel, kPanel, kScreen, MediaAnswer::Unknown},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(answers.recall(entry.requester, entry.page, entry.devices), entry.expected)
        << entry.requester.serialize() << " in " << entry.page.serialize();
  }
}

TEST(MediaAnswers, ARefusedDeviceRefusesEveryRequestThatIncludesIt) {
  MediaAnswers answers;
  answers.remember(kVideo, kPanel, kMicrophone, false);
  answers.remember(kVideo, kPanel, kCamera, true);
  EXPECT_EQ(answers.recall(kVideo, kPanel, kMicrophone), MediaAnswer::Blocked);
  // One refusal outweighs an allowance: microphone false and camera true give Blocked for the
  // pair.
  EXPECT_EQ(answers.recall(kVideo, kPanel, kBoth), MediaAnswer::Blocked);
  EXPECT_EQ(answers.recall(kVideo, kPanel, kCamera), MediaAnswer::Allowed);
  // A later answer replaces the earlier one.
  answers.remember(kVideo, kPanel, kBoth, true);
  EXPECT_EQ(answers.recall(kVideo, kPanel, kBoth), MediaAnswer::Allowed);
  // The answer for both was stored device by device, so refusing the camera alone blocks the pair
  // again and leaves the microphone allowed.
  answers.remember(kVideo, kPanel, kCamera, false);
  EXPECT_EQ(answers.recall(kVideo, kPanel, kBoth), MediaAnswer::Blocked);
  EXPECT_EQ(answers.recall(kVideo, kPanel, kMicrophone), MediaAnswer::Allowed);
}

TEST(MediaAnswers, OpaqueOriginsAndTheScreenAreNeverKept) {
  MediaAnswers answers;
  const url::Origin opaque;
  answers.remember(opaque, kPanel, kCamera, true);
  answers.remember(kPanel, opaque, kCamera, true);
  answers.remember(kPanel, kPanel, kScreen, true);
  EXPECT_EQ(answers.recall(opaque, kPanel, kCamera), MediaAnswer::Unknown);
  EXPECT_EQ(answers.recall(kPanel, opaque, kCamera), MediaAnswer::Unknown);
  EXPECT_EQ(answers.recall(kPanel, kPanel, kScreen), MediaAnswer::Unknown);
  // The camera was answered only for pairs with an opaque side, and this pair got an answer only
  // for the screen; neither may leak into it.
  EXPECT_EQ(answers.recall(kPanel, kPanel, kCamera), MediaAnswer::Unknown);
}

TEST(MediaAnswers, TheQuestionNamesTheOriginAndTheDevices) {
  EXPECT_EQ(media_question(kPanel, kCamera), "https://zelvo.com.br quer usar a câmera");
  EXPECT_EQ(media_question(kPanel, kMicrophone), "https://zelvo.com.br quer usar o microfone");
  EXPECT_EQ(media_question(kVideo, kBoth), "https://video.exemplo.com.br quer usar a câmera e o microfone");
  EXPECT_EQ(media_question(origin("http://127.0.0.2:18433/x"), kScreen),
            "http://127.0.0.2:18433 quer compartilhar a tela");
}

}  // namespace
}  // namespace zelvo::shell
