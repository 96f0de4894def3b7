#pragma once

// Runs the real GTK shell for one test: the test's body runs on a worker
// thread once the loop is ready (so every shell call it makes is marshalled
// to the main thread, as the core's tasks do), and the application exits
// when the body returns or a time limit passes.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/app.h"
#include "shell/gtk/app/shell_app.h"

namespace zelvo::testing {

inline constexpr const char* kTestAppId = "br.com.zelvo.desktop.shelltest";

shell::Config test_config(shell::AccessPolicy policy);

// Builds and runs the application. `body` runs on a worker thread after the
// set-up step; answers run()'s exit code.
int run_app(shell::Builder& builder, shell::Config config, std::function<void(shell::gtk::ShellApp& app)> body,
            std::chrono::seconds limit = std::chrono::seconds(60));

// Runs `body` as the body of an async function in the window's top-level
// document (page world) and answers the JSON of its result. From a worker
// thread only.
Result<nlohmann::json> run_js(const shell::WindowHandle& window, const std::string& body,
                              std::chrono::milliseconds limit = std::chrono::seconds(10));

// Polls the JavaScript expression until it is true; answers whether it became
// true in time. From a worker thread only.
bool wait_for_js(const shell::WindowHandle& window, const std::string& expression,
                 std::chrono::milliseconds limit = std::chrono::seconds(15));

// Polls the predicate (on the calling thread) until it holds.
bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs `task` on the main thread and waits for it.
void on_main_thread(shell::gtk::ShellApp& app, std::function<void()> task);

}  // namespace zelvo::testing
