// Popup windows cannot pass themselves off as another window, in the real
// engine: their title names the origin of the page they show, whatever the
// page calls itself and whoever wrote it (a frame of another site that opens
// about:blank and writes "Zelvo" into it included), and follows the page to
// other origins; none lands on the corner of a window of the application,
// while a place of its own is kept. Under Xvfb without a window manager,
// where a window stands exactly where it is put.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "local_http_server.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

class PopupWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = LocalHttpServer::start({
        {"/top", "<!doctype html><title>top</title><iframe id=f></iframe>"},
        // A page of another site, in a frame of the top page: on a message it
        // opens a blank window and makes it a look-alike of the application.
        {"/frame",
         "<!doctype html><script>onmessage = () => {"
         " const w = open('about:blank', '', 'width=300,height=200');"
         " w.document.write('<!doctype html><title>Zelvo</title><p>Entre de novo</p>'); w.document.close(); };"
         "</script>"},
        {"/child", "<!doctype html><title>Relatório de vendas</title><p>child</p>"},
    });
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_ = std::move(server).value();
  }
  std::string origin(const std::string& host) const { return "http://" + host + ":" + std::to_string(server_->port()); }

  std::unique_ptr<LocalHttpServer> server_;
};

// The window that a page's new-window request gets, as the application
// describes its popups.
shell::WindowHandle make_popup(shell::gtk::ShellApp& app, shell::NewWindowRequest& request, int number) {
  shell::WindowDescription popup;
  popup.label = "popup-" + std::to_string(number);
  popup.url = "about:blank";
  popup.title = "Zelvo";
  popup.title_names_origin = true;
  popup.configuration = request.configuration;
  popup.on_title_change = [](shell::Window& window, const std::string& title) { (void)window.set_title(title); };
  auto created = app.create_window(popup);
  return created.ok() ? created.value() : nullptr;
}

shell::WindowDescription top_window(const std::string& url, shell::gtk::ShellApp& app, std::atomic<int>& popups) {
  shell::WindowDescription description;
  description.label = "main";
  description.url = url;
  description.on_new_window = [&app, &popups](shell::NewWindowRequest request) {
    return make_popup(app, request, ++popups);
  };
  return description;
}

void allow_scripted_popups(shell::gtk::ShellApp& app, const shell::WindowHandle& window) {
  auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());
  on_main_thread(app, [&] {
    webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(native->web_view()),
                                                                  TRUE);
  });
}

std::string native_title(shell::gtk::ShellApp& app, const shell::WindowHandle& window) {
  std::string title;
  on_main_thread(app, [&] {
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());
    const char* text = native && native->gtk_window() ? gtk_window_get_title(native->gtk_window()) : nullptr;
    title = text ? text : "";
  });
  return title;
}

bool title_becomes(shell::gtk::ShellApp& app, const std::string& label, const std::string& expected) {
  return wait_until([&] {
    auto window = app.get_window(label);
    return window && native_title(app, window) == expected;
  });
}

TEST_F(PopupWindows, TheTitleNamesTheOriginOfThePageItShows) {
  std::atomic<int> popups{0};
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    auto created = app.create_window(top_window(origin("127.0.0.1") + "/top", app, popups));
    ASSERT_TRUE(created.ok());
    auto window = created.value();
    ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'top'"));
    allow_scripted_popups(app, window);

    // A frame of another site writes a look-alike into a blank popup: the
    // popup's document is the frame's, and so is the origin named.
    auto framed = run_js(window, "const f = document.getElementById('f'); f.src = '" + origin("localhost") +
                                     "/frame'; await new Promise((r) => f.onload = r);"
                                     "f.contentWindow.postMessage('abrir', '*'); return true;");
    ASSERT_TRUE(framed.ok()) << framed.error().message;
    EXPECT_TRUE(title_becomes(app, "popup-1", "Zelvo — " + origin("localhost")))
        << native_title(app, app.get_window("popup-1"));

    // The page's own popup: its page's title and origin.
    ASSERT_TRUE(run_js(window, "window.child = open('/child', '', 'width=300,height=200'); return true;").ok());
    EXPECT_TRUE(title_becomes(app, "popup-2", "Relatório de vendas — " + origin("127.0.0.1")))
        << native_title(app, app.get_window("popup-2"));

    // The same page, with the same title, on another origin: the title
    // follows the page there.
    ASSERT_TRUE(run_js(window, "window.child.location = '" + origin("localhost") + "/child'; return true;").ok());
    EXPECT_TRUE(title_becomes(app, "popup-2", "Relatório de vendas — " + origin("localhost")))
        << native_title(app, app.get_window("popup-2"));

    // A page whose title is not the window's title: the application's
    // windows without the attribute keep the title they are given.
    ASSERT_TRUE(window->set_title("Zelvo").ok());
    EXPECT_EQ(native_title(app, window), "Zelvo");
  });
}

TEST_F(PopupWindows, NoneLandsOnTheCornerOfAWindowOfTheApplication) {
  std::atomic<int> popups{0};
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    auto created = app.create_window(top_window(origin("127.0.0.1") + "/top", app, popups));
    ASSERT_TRUE(created.ok());
    auto window = created.value();
    ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'top'"));
    allow_scripted_popups(app, window);
    ASSERT_TRUE(window->set_inner_size({800, 600}).ok());
    ASSERT_TRUE(window->set_position({100, 80}).ok());
    ASSERT_TRUE(wait_until([&] { return window->outer_position().value_or(shell::PhysicalPosition{}) ==
                                        shell::PhysicalPosition{100, 80}; }));

    const struct {
      const char* features;
      shell::PhysicalPosition expected;
    } cases[] = {
        // Exactly over the window that opened it: one cascade step away.
        {"left=100,top=80,width=800,height=600", {132, 112}},
        // A place of its own is kept.
        {"left=300,top=200,width=300,height=200", {300, 200}},
        // No place: down the cascade from the opener, past the first popup.
        {"width=300,height=200", {164, 144}},
        // The corner of another popup, a pixel off: further down.
        {"left=299,top=201,width=300,height=200", {196, 176}},
    };
    int number = 0;
    for (const auto& c : cases) {
      const std::string label = "popup-" + std::to_string(++number);
      ASSERT_TRUE(run_js(window, std::string("open('/child', '', '") + c.features + "'); return true;").ok());
      ASSERT_TRUE(wait_until([&] { return app.get_window(label) != nullptr; })) << label;
      auto popup = app.get_window(label);
      EXPECT_TRUE(wait_until([&] {
        return popup->is_visible().value_or(false) &&
               popup->outer_position().value_or(shell::PhysicalPosition{}) == c.expected;
      })) << c.features << ": at " << popup->outer_position().value_or(shell::PhysicalPosition{}).x << ","
          << popup->outer_position().value_or(shell::PhysicalPosition{}).y;
    }
  });
}

}  // namespace
}  // namespace zelvo::testing
