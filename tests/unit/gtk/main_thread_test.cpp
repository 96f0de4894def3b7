// The main-thread queue on a real GLib main loop, without a display: calls
// from worker threads reach the main thread in the order sent, calls on the
// main thread run at once, nothing waits forever once the loop ends, and
// finalizers always run on the main thread.

#include "shell/gtk/app/main_thread.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {
namespace {

struct MainLoopTraits {
  static void release(GMainLoop* loop) { g_main_loop_unref(loop); }
};
using MainLoopPtr = Handle<GMainLoop, MainLoopTraits>;

TEST(MainThread, WorkerCallsRunOnTheMainThreadInOrder) {
  auto main_thread = std::make_shared<MainThread>();
  const auto main_id = std::this_thread::get_id();
  MainLoopPtr loop(g_main_loop_new(nullptr, FALSE));

  std::vector<int> order;  // touched only on the main thread
  bool all_on_main = true;
  constexpr int kCalls = 200;
  std::vector<int> answers;
  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      auto answer = main_thread->call([&, i]() -> Result<int> {
        all_on_main = all_on_main && std::this_thread::get_id() == main_id;
        order.push_back(i);
        return i * 2;
      });
      answers.push_back(answer.value_or(-1));
    }
    main_thread->post([&loop] { g_main_loop_quit(loop.get()); });
  });
  g_main_loop_run(loop.get());
  worker.join();

  EXPECT_TRUE(all_on_main);
  ASSERT_EQ(order.size(), static_cast<size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(order[i], i);
    EXPECT_EQ(answers[i], i * 2);
  }
}

TEST(MainThread, CallsOnTheMainThreadRunAtOnceEvenWhenNested) {
  auto main_thread = std::make_shared<MainThread>();
  // No loop runs here: a call that waited for one would never return.
  auto outer = main_thread->call([&]() -> Result<int> {
    auto inner = main_thread->call([]() -> Result<int> { return 7; });
    return inner.value_or(0) + 1;
  });
  EXPECT_EQ(outer.value_or(0), 8);
}

TEST(MainThread, AfterCloseWorkersGetAnErrorInsteadOfWaiting) {
  auto main_thread = std::make_shared<MainThread>();
  std::atomic<bool> waiting{false};
  Result<int> pending = make_error("not answered");
  // This call is queued but no loop ever runs it: close() must answer it.
  std::thread early([&] {
    waiting = true;
    pending = main_thread->call([]() -> Result<int> { return 1; });
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  main_thread->close();
  early.join();
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error().message, kLoopEndedMessage);

  Result<int> late = 0;
  std::thread after([&] { late = main_thread->call([]() -> Result<int> { return 1; }); });
  after.join();
  EXPECT_FALSE(late.ok());
}

TEST(MainThread, FinalizersFromWorkersRunOnTheMainThreadAlsoAfterClose) {
  auto main_thread = std::make_shared<MainThread>();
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
  main_thread->finalize(finalizer("here"));
  EXPECT_EQ(ran_now(), (std::vector<std::string>{"here@main"}));

  // From a worker while the loop runs: queued, run by the loop.
  MainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  std::thread running([&] {
    main_thread->finalize(finalizer("queued"));
    main_thread->post([&loop] { g_main_loop_quit(loop.get()); });
  });
  g_main_loop_run(loop.get());
  running.join();
  EXPECT_EQ(ran_now(), (std::vector<std::string>{"here@main", "queued@main"}));

  // Queued with no loop to run it, then the queue closes; and one more after
  // that. Both wait for finalize_leftovers() on the main thread.
  std::thread early([&] { main_thread->finalize(finalizer("before-close")); });
  early.join();
  main_thread->close();
  std::thread late([&] { main_thread->finalize(finalizer("after-close")); });
  late.join();
  EXPECT_EQ(ran_now().size(), 2u) << "a finalizer ran off the main thread or was dropped";
  main_thread->finalize_leftovers();
  EXPECT_EQ(ran_now(), (std::vector<std::string>{"here@main", "queued@main", "before-close@main", "after-close@main"}));
}

TEST(MainThread, AScheduledDrainKeepsTheQueueAliveUntilItRan) {
  auto main_thread = std::make_shared<MainThread>();
  std::weak_ptr<MainThread> watch = main_thread;
  bool ran = false;
  std::thread worker([&] { main_thread->post([&ran] { ran = true; }); });
  worker.join();
  // The worker's task is queued, and its drain is attached to the default
  // context; only that source holds the queue now.
  main_thread.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_FALSE(ran) << "the drain ran in place, off the main loop";
  while (!ran && g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(ran);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace zelvo::shell::gtk
