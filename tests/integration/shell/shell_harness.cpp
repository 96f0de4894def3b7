/*
 * Drives a real shell application from a test: run_app starts the test's body on a second thread
 * while the calling thread runs the main loop, and the other functions let that body reach the
 * loop and the page. run_js hands a script to the web view on the main thread, then sleeps until
 * the engine's callback fills a shared JsAnswer; wait_for_js repeats it through wait_until. The
 * main loop has to stay free to deliver that callback, so run_js called on the main thread could
 * only time out.
 */
#include "shell_harness.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/window/web_window.h"

namespace zelvo::testing {

using namespace std::chrono_literals;

shell::Config test_config(shell::AccessPolicy policy) {
  shell::Config config;
  config.product_name = "Zelvo";
  config.identifier = kTestAppId;
  config.access_policy = std::move(policy);
  config.deep_link_schemes = {"zelvo"};
  return config;
}

int run_app(shell::Builder& builder, shell::Config config, std::function<void(shell::gtk::ShellApp& app)> body,
            std::chrono::seconds limit) {
  std::thread worker;
  builder.set_setup([&](shell::App& app) -> Status {
    auto& gtk_app = dynamic_cast<shell::gtk::ShellApp&>(app);
    // Both captures are references, which holds because run_app joins this thread before it
    // returns. A failed ASSERT leaves only body, so exit(0) still follows and ends the loop.
    worker = std::thread([&gtk_app, &body] {
      body(gtk_app);
      gtk_app.exit(0);
    });
    return {};
  });
  auto built = builder.build(std::move(config));
  if (!built) {
    ADD_FAILURE() << "build failed: " << built.error().message;
    return -1;
  }
  auto app = std::move(built).value();
  struct Limit {
    shell::App* app;
  } guard{app.get()};
  guint timer = g_timeout_add_seconds(
      static_cast<guint>(limit.count()),
      [](gpointer data) -> gboolean {
        ADD_FAILURE() << "the test ran out of time";
        static_cast<Limit*>(data)->app->exit(99);
        return G_SOURCE_REMOVE;
      },
      &guard);
  const int code = app->run(nullptr);
  g_source_remove(timer);
  // After a time-out the body may still be running; the join waits for it, so the body's own waits
  // need limits.
  if (worker.joinable()) worker.join();
  return code;
}

void on_main_thread(shell::gtk::ShellApp& app, std::function<void()> task) {
  auto done = app.main_thread()->call([&]() -> Status {
    task();
    return {};
  });
  ASSERT_TRUE(done.ok()) << done.error().message;
}

namespace {

struct JsAnswer {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<Result<std::string>> answer;

  void set(Result<std::string> value) {
    std::lock_guard lock(mutex);
    answer.emplace(std::move(value));
    ready.notify_all();
  }
};

void on_js_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* answer = static_cast<std::shared_ptr<JsAnswer>*>(data);
  shell::gtk::GErrorPtr error;
  shell::gtk::GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  if (!value) {
    (*answer)->set(make_error("script failed: " + error.message()));
  } else {
    shell::gtk::GCharPtr text(jsc_value_to_string(value.get()));
    (*answer)->set(text.str());
  }
  // Frees the heap copy of the shared pointer made for this one call.
  delete answer;
}

}  // namespace

Result<nlohmann::json> run_js(const shell::WindowHandle& window, const std::string& body,
                              std::chrono::milliseconds limit) {
  auto* web_window = dynamic_cast<shell::gtk::WebWindow*>(window.get());
  if (!web_window) return make_error("not a GTK window");
  // Shared with the callback: when run_js has given up and returned, a late answer still has
  // somewhere to go.
  auto answer = std::make_shared<JsAnswer>();
  // JSON.stringify(undefined) gives no JSON text, so a body without a result answers null; "return
  // 1 + 1;" arrives as the text 2.
  const std::string wrapped = "const value = await (async () => {\n" + body +
                              "\n})();\nreturn JSON.stringify(value === undefined ? null : value);";
  auto started = web_window->main_thread()->call([&]() -> Status {
    WebKitWebView* view = web_window->web_view();
    if (!view) return make_error("the window is gone");
    webkit_web_view_call_async_javascript_function(view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   &on_js_done, new std::shared_ptr<JsAnswer>(answer));
    return {};
  });
  if (!started) return started.error();
  std::unique_lock lock(answer->mutex);
  if (!answer->ready.wait_for(lock, limit, [&] { return answer->answer.has_value(); }))
    return make_error("script timed out");
  if (!answer->answer->ok()) return answer->answer->error();
  // Parses without exceptions: bad text gives a discarded value, turned into an error below.
  auto json = nlohmann::json::parse(answer->answer->value(), nullptr, false);
  if (json.is_discarded()) return make_error("script answered no JSON: " + answer->answer->value());
  return json;
}

bool wait_for_js(const shell::WindowHandle& window, const std::string& expression, std::chrono::milliseconds limit) {
  return wait_until(
      [&] {
        // A script that fails or takes over two seconds counts as not yet true, and is tried
        // again.
        auto value = run_js(window, "return Boolean(" + expression + ");", 2s);
        return value.ok() && value.value() == true;
      },
      limit);
}

bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(50ms);
  }
  // A last look after the deadline, so even a zero limit checks once.
  return predicate();
}

}  // namespace zelvo::testing
