// Calls from worker threads reach the main thread in the order sent, calls on
// the main thread run at once, nothing waits forever once the loop ends, and
// finalizers always run on the main thread.

#include <gtest/gtest.h>
#include <glib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/app/main_thread.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using shell::gtk::MainThread;

TEST(MainThread, WorkerCallsRunOnTheMainThreadInOrder) {
  auto main_thread = std::make_shared<MainThread>();
  const auto main_id = std::this_thread::get_id();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);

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
    main_thread->post([loop] { g_main_loop_quit(loop); });
  });
  g_main_loop_run(loop);
  worker.join();
  g_main_loop_unref(loop);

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
  EXPECT_EQ(pending.error().message, shell::gtk::kLoopEndedMessage);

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
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread running([&] {
    main_thread->finalize(finalizer("queued"));
    main_thread->post([loop] { g_main_loop_quit(loop); });
  });
  g_main_loop_run(loop);
  running.join();
  g_main_loop_unref(loop);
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

TEST(MainThread, WindowCallsFromATaskAfterExitAnswerErrors) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  std::atomic<bool> task_done{false};
  Status late_call;
  std::vector<shell::RunEvent> events;
  builder->set_setup([&](shell::App& app) -> Status {
    shell::WindowDescription description;
    description.label = "main";
    description.url = "about:blank";
    auto window = app.create_window(description);
    if (!window) return window.error();
    app.spawn([&app, &late_call, &task_done, handle = window.value()] {
      app.exit(3);
      // The loop may end while this task still talks to the window.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      late_call = handle->set_title("late");
      task_done = true;
    });
    return {};
  });
  auto app = builder->build(test_config(nullptr));
  ASSERT_TRUE(app.ok());
  const int code = app.value()->run([&](shell::App&, shell::RunEvent event) { events.push_back(event); });
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(task_done) << "run() joins the task runtime";
  EXPECT_FALSE(late_call.ok());
  EXPECT_EQ(events, (std::vector<shell::RunEvent>{shell::RunEvent::Ready, shell::RunEvent::ExitRequested,
                                                  shell::RunEvent::Exit}));
}

TEST(MainThread, AFailedSetupAbortsWithTheSetupMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto builder = shell::gtk::make_builder(0, nullptr);
        builder->set_setup([](shell::App&) -> Status { return make_error("tray image broken"); });
        auto app = builder->build(test_config(nullptr));
        if (app.ok()) app.value()->run([](shell::App&, shell::RunEvent event) {
          if (event == shell::RunEvent::Exit) std::fprintf(stderr, "exit event delivered\n");
        });
      },
      "Failed to setup app: error encountered during setup hook: tray image broken\n");
}

}  // namespace
}  // namespace zelvo::testing
