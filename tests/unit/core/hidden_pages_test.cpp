#include "core/hidden_pages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zelvo {
namespace {

TEST(HiddenPages, RecordAnswersWhetherItChanged) {
  HiddenPages pages;
  const std::tuple<const char*, PageVisibility, bool> steps[] = {
      {"main", PageVisibility::Visible, false},     // never hidden: nothing to show
      {"main", PageVisibility::Hidden, true},
      {"main", PageVisibility::Hidden, false},
      {"popup-1", PageVisibility::Hidden, true},    // labels are independent
      {"main", PageVisibility::Visible, true},
      {"popup-1", PageVisibility::Visible, true},
      {"popup-1", PageVisibility::Visible, false},
      {"Main", PageVisibility::Hidden, true},       // whole labels, byte for byte
      {"main", PageVisibility::Visible, false},
  };
  for (const auto& [label, visibility, changed] : steps) {
    EXPECT_EQ(pages.record(label, visibility), changed)
        << label << (visibility == PageVisibility::Hidden ? " hidden" : " visible");
  }
}

// Threads racing to hide, then to show, one page: exactly one of them sees
// each change, so exactly one web-view request would be sent per transition.
TEST(HiddenPages, OneChangePerTransitionUnderContention) {
  HiddenPages pages;
  constexpr int kThreads = 8;
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    for (PageVisibility visibility : {PageVisibility::Hidden, PageVisibility::Visible}) {
      std::atomic<int> changes{0};
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
          while (!go.load()) std::this_thread::yield();
          if (pages.record("main", visibility)) ++changes;
        });
      }
      go = true;
      for (auto& thread : threads) thread.join();
      ASSERT_EQ(changes.load(), 1) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace zelvo
