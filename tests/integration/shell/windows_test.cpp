// Windows of the real shell: the registry by label, queries and commands,
// the events the listener hears, and handles that outlive their window.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using shell::WindowDescription;

WindowDescription blank_window(std::string label) {
  WindowDescription description;
  description.label = std::move(label);
  description.url = "about:blank";
  description.title = "Test";
  description.inner_size = shell::LogicalSize{400, 300};
  return description;
}

// Whether a window manager runs on the display: `wmctrl -m` answers only then.
bool has_window_manager() {
  gint status = -1;
  gchar* out = nullptr;
  gchar* err = nullptr;
  const bool ran = g_spawn_command_line_sync("wmctrl -m", &out, &err, &status, nullptr);
  g_free(out);
  g_free(err);
  if (!ran) return false;
  return g_spawn_check_wait_status(status, nullptr);
}

TEST(ShellWindows, LabelsAreUniqueAndWindowsAreFoundByLabel) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    auto first = app.create_window(blank_window("one"));
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first.value()->label(), "one");

    auto again = app.create_window(blank_window("one"));
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().message.find("one"), std::string::npos);

    auto second = app.create_window(blank_window("two"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(app.get_window("one"), first.value());
    EXPECT_EQ(app.get_window("two"), second.value());
    EXPECT_EQ(app.get_window("three"), nullptr);
    EXPECT_EQ(app.get_window("On"), nullptr);
  });
}

TEST(ShellWindows, CloseRequestCanBePreventedAndAClosedWindowLeavesTheRegistry) {
  std::mutex mutex;
  std::vector<std::string> events;
  std::atomic<bool> prevent{true};
  std::atomic<shell::App*> listener_app{nullptr};
  auto builder = shell::gtk::make_builder(0, nullptr);
  builder->set_window_event_listener([&](shell::App& app, shell::Window& window, const shell::WindowEvent& event) {
    listener_app = &app;
    std::lock_guard lock(mutex);
    if (const auto* close = std::get_if<shell::WindowCloseRequested>(&event)) {
      events.push_back("close:" + window.label());
      if (prevent) close->prevent();
    } else if (std::holds_alternative<shell::WindowDestroyed>(event)) {
      events.push_back("destroyed:" + window.label());
    }
  });
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    auto created = app.create_window(blank_window("main"));
    ASSERT_TRUE(created.ok());
    auto window = created.value();
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());

    on_main_thread(app, [&] { gtk_window_close(native->gtk_window()); });
    EXPECT_TRUE(wait_until([&] {
      std::lock_guard lock(mutex);
      return !events.empty();
    }));
    EXPECT_EQ(app.get_window("main"), window) << "a prevented close keeps the window";
    EXPECT_EQ(listener_app.load(), &app);  // the running application, handed to the listener

    prevent = false;
    on_main_thread(app, [&] { gtk_window_close(native->gtk_window()); });
    EXPECT_TRUE(wait_until([&] { return app.get_window("main") == nullptr; }));
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(events, (std::vector<std::string>{"close:main", "close:main", "destroyed:main"}));
    }
    // The handle outlives the window: every call answers an error.
    EXPECT_FALSE(window->is_visible().ok());
    EXPECT_FALSE(window->show().ok());
    EXPECT_FALSE(window->set_title("x").ok());
    // The label is free again.
    EXPECT_TRUE(app.create_window(blank_window("main")).ok());
  });
}

TEST(ShellWindows, QueriesAnswerWhatCommandsSet) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    auto created = app.create_window(blank_window("main"));
    ASSERT_TRUE(created.ok());
    auto window = created.value();
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());

    EXPECT_TRUE(window->is_visible().value_or(false));
    ASSERT_TRUE(window->set_title("Outro título").ok());
    std::string title;
    on_main_thread(app, [&] { title = gtk_window_get_title(native->gtk_window()); });
    EXPECT_EQ(title, "Outro título");

    ASSERT_TRUE(window->hide().ok());
    EXPECT_FALSE(window->is_visible().value_or(true));
    ASSERT_TRUE(window->show().ok());
    EXPECT_TRUE(window->is_visible().value_or(false));

    ASSERT_TRUE(window->set_inner_size(shell::PhysicalSize{640, 480}).ok());
    EXPECT_TRUE(wait_until([&] { return window->inner_size().value_or(shell::PhysicalSize{}) == shell::PhysicalSize{640, 480}; }))
        << window->inner_size().value_or(shell::PhysicalSize{}).width << "x" << window->inner_size().value_or(shell::PhysicalSize{}).height;

    ASSERT_TRUE(window->hide_webview().ok());
    bool view_visible = true;
    on_main_thread(app, [&] { view_visible = gtk_widget_get_visible(GTK_WIDGET(native->web_view())); });
    EXPECT_FALSE(view_visible);
    ASSERT_TRUE(window->show_webview().ok());
    on_main_thread(app, [&] { view_visible = gtk_widget_get_visible(GTK_WIDGET(native->web_view())); });
    EXPECT_TRUE(view_visible);

    auto target = url::URL::parse("about:blank#moved");
    ASSERT_TRUE(target.has_value());
    ASSERT_TRUE(window->navigate(*target).ok());
    EXPECT_TRUE(wait_for_js(window, "location.hash === '#moved'"));
  });
}

TEST(ShellWindows, WindowManagerStatesAndPositionSurviveHiding) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    if (!has_window_manager()) GTEST_SKIP() << "needs a window manager on the display";
    auto created = app.create_window(blank_window("main"));
    ASSERT_TRUE(created.ok());
    auto window = created.value();

    ASSERT_TRUE(window->set_position(shell::PhysicalPosition{120, 90}).ok());
    ASSERT_TRUE(wait_until([&] { return window->outer_position().value_or(shell::PhysicalPosition{}) == shell::PhysicalPosition{120, 90}; }))
        << window->outer_position().value_or(shell::PhysicalPosition{}).x << "," << window->outer_position().value_or(shell::PhysicalPosition{}).y;
    ASSERT_TRUE(window->hide().ok());
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(window->show().ok());
    EXPECT_TRUE(wait_until([&] { return window->is_visible().value_or(false); }));
    std::this_thread::sleep_for(500ms);
    auto position = window->outer_position().value_or(shell::PhysicalPosition{});
    EXPECT_EQ(position, (shell::PhysicalPosition{120, 90})) << position.x << "," << position.y;

    ASSERT_TRUE(window->maximize().ok());
    EXPECT_TRUE(wait_until([&] { return window->is_maximized().value_or(false); }));
    ASSERT_TRUE(window->unmaximize().ok());
    EXPECT_TRUE(wait_until([&] { return !window->is_maximized().value_or(true); }));
  });
}

}  // namespace
}  // namespace zelvo::testing
