// The main-thread queue without an event loop: a test loop stands in for the
// backend's, draining the queue on the test's main thread whenever the queue
// asks to be woken.

#include "shell/support/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvo::shell {
namespace {

using namespace std::chrono_literals;

class TestLoop {
 public:
  MainThreadQueue::WakeUp wake_up() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++wake_ups_;
      ++unanswered_;
      woken_.notify_all();
    };
  }

  int wake_ups() {
    std::lock_guard lock(mutex_);
    return wake_ups_;
  }

  // Drains `queue` after each wake-up until `done` holds; answers false when
  // it still does not after five seconds.
  bool run_until(MainThreadQueue& queue, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      bool woken = false;
      {
        std::unique_lock lock(mutex_);
        woken = woken_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 10ms),
                                  [&] { return unanswered_ > 0; });
        if (woken) --unanswered_;
      }
      if (woken) queue.drain();
      if (std::chrono::steady_clock::now() >= deadline) return done();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wake_ups_ = 0;
  int unanswered_ = 0;
};

TEST(MainThreadQueue, WorkerCallsRunOnTheMainThreadInOrder) {
  TestLoop loop;
  MainThreadQueue queue(loop.wake_up());
  const auto main_id = std::this_thread::get_id();
  std::vector<int> order;  // touched only on the main thread
  bool all_on_main = true;
  constexpr int kCalls = 200;
  std::vector<int> answers;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      auto answer = queue.call([&, i]() -> Result<int> {
        all_on_main = all_on_main && std::this_thread::get_id() == main_id;
        order.push_back(i);
        return i * 2;
      });
      answers.push_back(answer.value_or(-1));
    }
    finished = true;
  });
  EXPECT_TRUE(loop.run_until(queue, [&] { return finished.load(); }));
  worker.join();

  EXPECT_TRUE(all_on_main);
  ASSERT_EQ(order.size(), static_cast<size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(order[i], i);
    EXPECT_EQ(answers[i], i * 2);
  }
}

TEST(MainThreadQueue, ABurstOfPostsCostsOneWakeUpAndRunsInOrder) {
  TestLoop loop;
  MainThreadQueue queue(loop.wake_up());
  std::vector<int> ran;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(queue.post([&ran, i] { ran.push_back(i); }));
  });
  worker.join();
  EXPECT_EQ(loop.wake_ups(), 1);
  EXPECT_TRUE(ran.empty()) << "a post from a worker ran before the main thread drained";

  EXPECT_TRUE(loop.run_until(queue, [&] { return ran.size() == 50; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);

  // Drained: the next post needs a wake-up of its own.
  std::thread again([&] { queue.post([&ran] { ran.push_back(50); }); });
  again.join();
  EXPECT_EQ(loop.wake_ups(), 2);
  EXPECT_TRUE(loop.run_until(queue, [&] { return ran.size() == 51; }));
}

TEST(MainThreadQueue, OnTheMainThreadCallsAndPostsRunAtOnceEvenWhenNested) {
  TestLoop loop;
  MainThreadQueue queue(loop.wake_up());
  // Nothing drains here: a call that waited for a drain would never return.
  auto outer = queue.call([&]() -> Result<int> {
    auto inner = queue.call([]() -> Result<int> { return 7; });
    return inner.value_or(0) + 1;
  });
  EXPECT_EQ(outer.value_or(0), 8);
  bool posted = false;
  EXPECT_TRUE(queue.post([&] { posted = true; }));
  EXPECT_TRUE(posted);
  EXPECT_EQ(loop.wake_ups(), 0);
}

TEST(MainThreadQueue, PostLaterWaitsForTheDrainAndTasksQueuedMeanwhileJoinIt) {
  TestLoop loop;
  MainThreadQueue queue(loop.wake_up());
  std::vector<std::string> ran;
  EXPECT_TRUE(queue.post_later([&] {
    ran.push_back("first");
    // Queued from inside the drain: runs in the same drain, after this one.
    queue.post_later([&] { ran.push_back("queued by first"); });
    queue.post([&] { ran.push_back("posted by first"); });
  }));
  EXPECT_TRUE(queue.post_later([&] { ran.push_back("second"); }));
  EXPECT_TRUE(ran.empty()) << "post_later ran in place";
  EXPECT_EQ(loop.wake_ups(), 1);

  queue.drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "posted by first", "second", "queued by first"}));
  EXPECT_EQ(loop.wake_ups(), 1);
}

TEST(MainThreadQueue, AfterCloseWorkersGetAnErrorInsteadOfWaiting) {
  TestLoop loop;
  MainThreadQueue queue(loop.wake_up());
  std::atomic<bool> waiting{false};
  Result<int> pending = make_error("not answered");
  // This call is queued but nothing drains it: close() must answer it.
  std::thread early([&] {
    waiting = true;
    pending = queue.call([]() -> Result<int> { return 1; });
  });
  while (!waiting) std::this_thread::yield();
  while (loop.wake_ups() == 0) std::this_thread::sleep_for(1ms);
  queue.close();
  early.join();
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error().message, kLoopEndedMessage);

  Result<int> late = 0;
  bool late_posted = true;
  std::thread after([&] {
    late = queue.call([]() -> Result<int> { return 1; });
    late_posted = queue.post([] {});
  });
  after.join();
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().message, kLoopEndedMessage);
  EXPECT_FALSE(late_posted);
  EXPECT_FALSE(queue.post([] { ADD_FAILURE() << "a post ran after close"; }));
  EXPECT_FALSE(queue.post_later([] { ADD_FAILURE() << "a post ran after close"; }));
}

TEST(MainThreadQueue, FinalizersFromWorkersRunOnTheMainThreadAlsoAfterClose) {
  TestLoop loop;
  MainThreadQueue queue(loop.wake_up());
  const auto main_id = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::string> ran;  // which finalizer, and whether on the main thread
  auto finalizer = [&](std::string name) {
    return [&, name] {
      std::lock_guard lock(mutex);
      ran.push_back(name + (std::this_thread::get_id() == main_id ? "@main" : "@worker"));
    };
  };
  auto ran_now = [&] {
    std::lock_guard lock(mutex);
    return ran;
  };

  // On the main thread: at once.
  queue.finalize(finalizer("here"));
  EXPECT_EQ(ran_now(), (std::vector<std::string>{"here@main"}));

  // From a worker while the loop runs: queued, run by the drain.
  std::thread running([&] { queue.finalize(finalizer("queued")); });
  running.join();
  EXPECT_TRUE(loop.run_until(queue, [&] { return ran_now().size() == 2; }));
  EXPECT_EQ(ran_now(), (std::vector<std::string>{"here@main", "queued@main"}));

  // Queued with nothing to drain it, then the queue closes; and one more
  // after that. Both wait for finalize_leftovers() on the main thread.
  std::thread early([&] { queue.finalize(finalizer("before-close")); });
  early.join();
  queue.close();
  std::thread late([&] { queue.finalize(finalizer("after-close")); });
  late.join();
  EXPECT_EQ(ran_now().size(), 2u) << "a finalizer ran off the main thread or was dropped";
  queue.finalize_leftovers();
  EXPECT_EQ(ran_now(), (std::vector<std::string>{"here@main", "queued@main", "before-close@main", "after-close@main"}));
}

TEST(MainThreadQueue, LeftoverFinalizersRunWhenTheQueueGoesOnTheMainThreadOnly) {
  for (const bool on_main : {true, false}) {
    SCOPED_TRACE(on_main ? "destroyed on the main thread" : "destroyed on a worker");
    TestLoop loop;
    auto queue = std::make_unique<MainThreadQueue>(loop.wake_up());
    queue->close();
    std::atomic<int> finalized{0};
    std::thread worker([&] { queue->finalize([&] { ++finalized; }); });
    worker.join();
    EXPECT_EQ(finalized, 0);
    if (on_main) {
      queue.reset();
    } else {
      std::thread last_owner([&] { queue.reset(); });
      last_owner.join();
    }
    // Off the main thread the object is leaked rather than destroyed there.
    EXPECT_EQ(finalized, on_main ? 1 : 0);
  }
}

}  // namespace
}  // namespace zelvo::shell
