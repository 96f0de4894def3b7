// The application's main thread at its ends: a task that talks to a window
// after the loop ended gets errors, and a failed set-up aborts with its
// message. The queue itself is tested in tests/unit (shell/ and gtk/).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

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
