// Start-up against a builder that records every call: the order in which the
// application is assembled, what the set-up step creates and in which order,
// and what the registered callbacks do.

#include "core/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/build_info.h"
#include "core/builtin_config.h"
#include "core/hidden_pages.h"
#include "core/setup_step.h"
#include "fake_shell.h"

namespace zelvo {
namespace {

using ::testing::ElementsAre;
using testing::CallLog;
using testing::FakeApp;

// An application whose event loop, once started, does what the shell does
// when its loop is ready: runs the set-up step, then passes the ready event.
class LoopingApp : public FakeApp {
 public:
  using FakeApp::FakeApp;

  // Has to be set before run(), which calls it without a check. RecordingBuilder::build copies it
  // in.
  shell::SetupHook setup;
  // Stays empty until run() has called the hook, so a test can tell a set-up that never ran from
  // one that failed.
  std::optional<Status> setup_result;
  // What the test does while the loop runs, before start() returns.
  std::function<void(LoopingApp&)> while_running;

  // The base class runs first, so "app: run" comes before the lines of the set-up step in the log.
  // Ready is passed on only after a successful set-up, but while_running is called either way, so
  // a test can look at a failed one too. The handler is needed again after the base call and is
  // therefore passed on as a copy.
  int run(shell::RunEventHandler handler) override {
    int code = FakeApp::run(handler);
    setup_result = setup(*this);
    if (setup_result->ok()) handler(*this, shell::RunEvent::Ready);
    if (while_running) while_running(*this);
    // An exit code requested while the loop ran wins over the one from the base class.
    return exit_code.value_or(code);
  }
};

// Keeps each callback that start() registers so that a test can call it later as the shell would,
// and notes the order of the registrations in calls.
class RecordingBuilder : public shell::Builder {
 public:
  std::vector<std::string> calls;
  shell::SecondLaunchCallback second_launch;
  shell::WindowStateOptions window_state;
  shell::CommandHandler command_handler;
  shell::WindowEventListener window_event_listener;
  std::optional<shell::Config> config;
  LoopingApp* app = nullptr;  // valid while start() runs

  void register_single_instance(shell::SecondLaunchCallback callback) override {
    calls.push_back("single instance");
    second_launch = std::move(callback);
  }
  void register_deep_links() override { calls.push_back("deep links"); }
  void register_window_state(shell::WindowStateOptions options) override {
    calls.push_back("window state " + options.file_name);
    window_state = std::move(options);
  }
  void register_url_opener() override { calls.push_back("url opener"); }
  void register_notifications() override { calls.push_back("notifications"); }
  void set_command_handler(shell::CommandHandler handler) override {
    // Looks for the HiddenPages record at the moment of registration, so the noted text itself
    // proves whether the state was managed before a command could arrive.
    calls.push_back(managed_state()->get<HiddenPages>() ? "command handler (state managed)"
                                                        : "command handler (no state yet)");
    command_handler = std::move(handler);
  }
  void set_setup(shell::SetupHook hook) override {
    calls.push_back("setup");
    setup = std::move(hook);
  }
  void set_window_event_listener(shell::WindowEventListener listener) override {
    calls.push_back("window event listener");
    window_event_listener = std::move(listener);
  }
  // The set-up hook and while_running are copied into the application here, so setting either one
  // later has no effect on it. The caller receives ownership, and app keeps only a plain pointer
  // for the tests.
  Result<std::unique_ptr<shell::App>> build(shell::Config built) override {
    calls.push_back("build");
    config = std::move(built);
    auto built_app = std::make_unique<LoopingApp>(managed_state());
    // Both sides are named setup: the right one is the hook this builder stored in set_setup.
    built_app->setup = setup;
    built_app->while_running = while_running;
    app = built_app.get();
    return std::unique_ptr<shell::App>(std::move(built_app));
  }

  shell::SetupHook setup;
  // Set by a test before start().
  std::function<void(LoopingApp&)> while_running;
};

std::string panel_url() { return std::string(build_info::kPanelOrigin) + "/panel"; }

// Built on first use and then shared by the tests of this file, which is why it is handed out as
// const. It lives until the program ends, so callbacks from the set-up step may keep referring to
// it.
const BuiltinConfig& config() {
  static const BuiltinConfig built = build_builtin_config().value();
  return built;
}

// Runs start() and, while its loop runs, `check` on the application.
void run_app(RecordingBuilder& builder, const std::function<void(LoopingApp&)>& check) {
  // Guards against a start() that returns without running the loop: the checks would then be
  // skipped and the test would pass with nothing tested. The lambda refers to locals of this call,
  // which live until start() has returned.
  bool checked = false;
  builder.while_running = [&](LoopingApp& app) {
    check(app);
    checked = true;
  };
  start(builder);
  ASSERT_TRUE(checked);
}

TEST(StartupTest, RegistersTheServicesInOrderThenBuildsAndRuns) {
  RecordingBuilder builder;
  // No test code runs in the loop and nothing requests an exit, so this is the code of an
  // undisturbed run.
  EXPECT_EQ(start(builder), 0);

  // Everything is registered before "build", because build() hands the collected state and set-up
  // hook to the application.
  EXPECT_THAT(builder.calls,
              ElementsAre("single instance", "deep links", "window state .window-state.json", "url opener",
                          "notifications", "command handler (state managed)", "setup", "window event listener",
                          "build"));
  ASSERT_TRUE(builder.config);
  EXPECT_EQ(builder.config->product_name, "Zelvo");
  EXPECT_EQ(builder.config->identifier, build_info::kBundleIdentifier);
  EXPECT_THAT(builder.config->deep_link_schemes, ElementsAre("zelvo"));
  // At four bytes per RGBA pixel, 4096 bytes are 1024 pixels, for example an icon of 32 by 32.
  EXPECT_EQ(builder.config->default_window_icon_rgba.size(), 4096u);
  EXPECT_TRUE(builder.config->access_policy);
}

TEST(StartupTest, OnlyThePanelWindowHasItsStateRemembered) {
  RecordingBuilder builder;
  ASSERT_EQ(start(builder), 0);
  ASSERT_TRUE(builder.window_state.filter);
  EXPECT_TRUE(builder.window_state.filter("main"));
  // The label is compared exactly: another case, a trailing blank or an empty label does not count
  // as the panel.
  for (const char* other : {"backoffice", "popup-0", "Main", "main ", ""}) {
    EXPECT_FALSE(builder.window_state.filter(other)) << other;
  }
}

TEST(StartupTest, SetupCreatesThePanelWindowThenListensForLinksThenCreatesTheTray) {
  RecordingBuilder builder;
  run_app(builder, [](LoopingApp& app) {
    ASSERT_TRUE(app.setup_result.has_value());
    EXPECT_TRUE(app.setup_result->ok());
    // The launch links are asked for first because they decide the URL the window is created with.
    // The listener follows the window because a link that arrives while running is opened in it.
    EXPECT_THAT(app.log()->lines(),
                ElementsAre("app: run", "deep_links: current_links?", "app: create_window main " + panel_url(),
                            "deep_links: on_open_urls", "app: create_tray zelvo"));
  });
}

TEST(StartupTest, ThePanelWindowIsDescribedAsTheMainWindow) {
  LoopingApp app;
  // Calls the set-up step directly, without start(), so only what this step does can explain the
  // result.
  ASSERT_TRUE(run_setup_step(app, config(), embedded_resources().tray_png).ok());
  auto window = app.window("main");
  ASSERT_TRUE(window && window->description);
  const shell::WindowDescription& description = *window->description;

  EXPECT_EQ(description.url, panel_url());
  EXPECT_EQ(description.title, "Zelvo");
  EXPECT_EQ(description.inner_size, (shell::LogicalSize{1280, 800}));
  EXPECT_EQ(description.min_inner_size, (shell::LogicalSize{960, 600}));
  EXPECT_FALSE(description.position.has_value());
  EXPECT_EQ(description.title_bar_style, shell::TitleBarStyle::Overlay);
  EXPECT_TRUE(description.keyboard_shortcuts);
  EXPECT_EQ(description.window_buttons_position, (shell::LogicalPosition{18, 39}));
  ASSERT_EQ(description.initialization_scripts.size(), 2u);
  // The bridge script first, then the title-bar script, both for the panel origin.
  EXPECT_NE(description.initialization_scripts[0].find("zelvoDesktop"), std::string::npos);
  EXPECT_NE(description.initialization_scripts[1].find("--titlebar-area-height"), std::string::npos);
  // The version appears in the script as a quoted string. The literal has to follow the build
  // version.
  EXPECT_NE(description.initialization_scripts[0].find("\"0.3.3\""), std::string::npos);
  for (const auto& script : description.initialization_scripts) {
    // Looks for the origin with both quotation marks, so a longer URL that merely begins with the
    // origin would not satisfy the check.
    EXPECT_NE(script.find('"' + std::string(build_info::kPanelOrigin) + '"'), std::string::npos);
  }
  EXPECT_TRUE(description.on_navigation);
  EXPECT_TRUE(description.on_new_window);
  EXPECT_TRUE(description.on_download);
  EXPECT_FALSE(description.on_title_change);  // the panel keeps its own title
  EXPECT_FALSE(description.configuration);
}

TEST(StartupTest, ALaunchLinkChoosesTheFirstPage) {
  struct Case {
    std::vector<std::string> links;
    std::string first_page;
  };
  const Case cases[] = {
      {{"zelvo://panel/orders/42?tab=items#top"}, panel_url() + "/orders/42?tab=items"},
      {{"zelvo://panel/a", "zelvo://other/b"}, panel_url() + "/a"},
      {{"zelvo://panel/a", "zelvo://panel/b"}, panel_url() + "/b"},
      {{"zelvo://panel/a\\..\\..\\admin"}, panel_url()},
      {{}, panel_url()},
  };
  for (const Case& c : cases) {
    LoopingApp app;
    // The list is wrapped in an optional, so the case without links tests an empty list and not a
    // missing one.
    app.deep_link_service.launch_links = std::optional<shell::LinkList>{c.links};
    ASSERT_TRUE(run_setup_step(app, config(), embedded_resources().tray_png).ok());
    auto window = app.window("main");
    ASSERT_TRUE(window && window->description);
    EXPECT_EQ(window->description->url, c.first_page) << ::testing::PrintToString(c.links);
  }
}

TEST(StartupTest, AFailedQuestionForLaunchLinksFallsBackToThePanel) {
  LoopingApp app;
  // An error from the link service does not fail the set-up step: the window is still created, at
  // the panel URL.
  app.deep_link_service.launch_links = make_error("no links");
  ASSERT_TRUE(run_setup_step(app, config(), embedded_resources().tray_png).ok());
  EXPECT_EQ(app.window("main")->description->url, panel_url());
}

TEST(StartupTest, ASetupFailureStopsAtTheFailingStep) {
  {
    LoopingApp app;
    app.fail_creation = true;
    EXPECT_FALSE(run_setup_step(app, config(), embedded_resources().tray_png).ok());
    // The log ends with the failed window, so neither the link listener nor the tray was attempted
    // after it.
    EXPECT_THAT(app.log()->lines(),
                ElementsAre("deep_links: current_links?", "app: create_window main " + panel_url() + " (fails)"));
    EXPECT_FALSE(app.deep_link_service.has_listener());
  }
  {
    LoopingApp app;
    app.fail_tray = true;
    EXPECT_FALSE(run_setup_step(app, config(), embedded_resources().tray_png).ok());
    // The tray is the last step, so the listener is already in place when it fails and is not
    // taken back.
    EXPECT_TRUE(app.deep_link_service.has_listener());
  }
}

TEST(StartupTest, LinksWhileRunningOpenThePanelAtTheirTarget) {
  LoopingApp app;
  ASSERT_TRUE(run_setup_step(app, config(), embedded_resources().tray_png).ok());
  auto panel = app.window("main");

  app.deep_link_service.deliver({"zelvo://panel/orders/7"});
  // This address is the baseline: the two deliveries below have to leave it as it is.
  EXPECT_EQ(panel->current_url, panel_url() + "/orders/7");

  // A request holding something that is not a URL is dropped whole.
  app.deep_link_service.deliver({"zelvo://panel/orders/8", "not a url"});
  EXPECT_EQ(panel->current_url, panel_url() + "/orders/7");

  // Links that map nowhere change nothing.
  app.deep_link_service.deliver({"zelvo://panel:8080/x", "https://example.com/"});
  EXPECT_EQ(panel->current_url, panel_url() + "/orders/7");
}

TEST(StartupTest, SecondLaunchAndReopenBringTheAppForward) {
  RecordingBuilder builder;
  run_app(builder, [&](LoopingApp& app) {
    auto panel = app.window("main");
    ASSERT_TRUE(panel);

    // Sets the field directly instead of hiding through the routines, so only the callback under
    // test can make the window visible again.
    panel->visible = false;
    builder.second_launch(app);
    EXPECT_TRUE(panel->visible);

    panel->visible = false;
    ASSERT_TRUE(app.run_handler);
    app.run_handler(app, shell::RunEvent::Reopen);
    EXPECT_TRUE(panel->visible);

    // Other run events leave the windows alone; an exit request is not vetoed.
    panel->visible = false;
    app.run_handler(app, shell::RunEvent::ExitRequested);
    app.run_handler(app, shell::RunEvent::Exit);
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(app.exit_code.has_value());
  });
}

TEST(StartupTest, APanelHiddenToATrayThatGoesAwayComesBackMinimized) {
  RecordingBuilder builder;
  run_app(builder, [&](LoopingApp& app) {
    auto panel = app.window("main");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(app.run_handler);
    panel->visible = false;
    // The panel must come back without a tray icon to open it from. It ends up both visible and
    // minimized, which puts it on the task list without covering the screen.
    app.run_handler(app, shell::RunEvent::TrayHidden);
    EXPECT_TRUE(panel->visible);
    EXPECT_TRUE(panel->minimized);
  });
}

TEST(StartupTest, ClosingThePanelWindowHidesIt) {
  RecordingBuilder builder;
  run_app(builder, [&](LoopingApp& app) {
    auto panel = app.window("main");
    bool prevented = false;
    // The event carries a callback that vetoes the close. The listener has to call it as well as
    // hide the window, or the shell would go on to close the panel.
    builder.window_event_listener(app, *panel, shell::WindowCloseRequested{[&] { prevented = true; }});
    EXPECT_TRUE(prevented);
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(panel->webview_visible);
  });
}

TEST(StartupTest, CommandsReachTheDispatcherWithTheApplicationTheShellPasses) {
  RecordingBuilder builder;
  run_app(builder, [&](LoopingApp& app) {
    ASSERT_TRUE(builder.command_handler);
    std::vector<std::pair<bool, std::string>> answers;
    // The responder collects each answer, so the check below also shows that the command is
    // answered exactly once.
    shell::Invocation call{"set_badge", shell::Arguments{R"({"count": 4})"}, app.get_window("main"),
                           shell::Responder([&](bool ok, std::string json) { answers.emplace_back(ok, json); })};
    // Empties the log of the start-up lines, leaving only what the command causes.
    app.log()->take();
    EXPECT_TRUE(builder.command_handler(app, call));
    EXPECT_THAT(app.log()->take_commands(), ElementsAre("badge: count 4"));
    EXPECT_THAT(answers, ElementsAre(std::pair<bool, std::string>{true, "null"}));

    // The responder is empty here: an unknown command is reported by the return value false and
    // not through an answer.
    shell::Invocation unknown{"shell:nothing", shell::Arguments{"{}"}, app.get_window("main"), {}};
    EXPECT_FALSE(builder.command_handler(app, unknown));
  });
}

TEST(StartupTest, TrayMenuOpensTheAppAndQuitsWithCodeZero) {
  RecordingBuilder builder;
  int code = -1;
  // Sets the hook itself instead of using run_app, which drops the exit code that start() returns.
  builder.while_running = [&](LoopingApp& app) {
    ASSERT_TRUE(app.tray);
    const shell::TrayDescription& tray = *app.tray;
    EXPECT_EQ(tray.id, "zelvo");
    EXPECT_EQ(tray.tooltip, "Zelvo");
    EXPECT_TRUE(tray.shape_only);
    ASSERT_EQ(tray.menu.size(), 2u);
    EXPECT_EQ(tray.menu[0].id, "open");
    EXPECT_EQ(tray.menu[0].text, "Abrir a Zelvo");
    EXPECT_EQ(tray.menu[1].id, "quit");
    EXPECT_EQ(tray.menu[1].text, "Sair");
    EXPECT_TRUE(tray.menu[0].enabled && tray.menu[1].enabled);
    EXPECT_EQ(tray.png, embedded_resources().tray_png);

    auto panel = app.window("main");
    panel->visible = false;
    // Menu ids are compared exactly, so these near misses neither show the panel nor request an
    // exit.
    for (const char* ignored : {"Open", "QUIT", "", "open "}) tray.on_menu_event(app, ignored);
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(app.exit_code.has_value());

    tray.on_menu_event(app, "open");
    EXPECT_TRUE(panel->visible);
    tray.on_menu_event(app, "quit");
    // Requesting the exit only records the code. LoopingApp::run returns it once this function is
    // done, and start() passes it on.
    EXPECT_EQ(app.exit_code, 0);
  };
  code = start(builder);
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace zelvo
