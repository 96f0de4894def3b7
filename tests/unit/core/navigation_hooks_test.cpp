/*
 * Calls the navigation, new-window, title and download hooks, and open_backoffice, directly
 * against a fake application that logs shell calls as text lines. A typical test builds a hook
 * from the fixture's app and origins, hands it a request, and compares both the returned answer
 * and the lines logged since the last check. The answer alone is not enough, since a dropped
 * address and one handed to the desktop both return false. Work the hooks spawn runs at once by
 * default; in queued mode it waits for run_queued, which separates a hook's answer from its later
 * effects.
 */
#include "core/navigation_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/backoffice_window.h"
#include "core/download_hook.h"
#include "core/hidden_pages.h"
#include "core/script_filling.h"
#include "core/title_change_hook.h"
#include "fake_shell.h"

namespace zelvo {
namespace {

using testing::FakeApp;
using testing::FakeWindow;
using Lines = std::vector<std::string>;

// Dereferences without checking, so the text must be a valid URL.
url::URL parse(const char* text) { return *url::URL::parse(text); }

// A navigation as it starts, by default one that the user's click started.
shell::NavigationRequest clicked(const char* text) {
  // The tests overwrite stage, activation or initiator on the returned request when they need
  // another kind of navigation.
  return {parse(text), shell::NavigationStage::Request, shell::Activation::User, shell::Initiator::Page};
}

// GoogleTest builds a new fixture for each test, so windows, log and popup numbers never carry
// over from one test to the next.
class HandlersTest : public ::testing::Test {
 protected:
  HandlersTest() : origins(*make_origins("https://zelvo.com.br", "https://backoffice.zelvo.com.br")) {
    // Neither the hooks nor open_backoffice take the hidden-page record as an argument; it is
    // registered as application state, where code holding only the app can look it up.
    app.state().manage(std::make_shared<HiddenPages>());
    panel = app.add_window("main");
    // These values come back in the expected lines of tests that switch to the back-office:
    // set_position 100,50 and set_inner_size 1280x800 show that the geometry was taken from the
    // panel.
    panel->position = {100, 50};
    panel->size = {1280, 800};
  }
  // Takes the logged lines out, so the next call returns only what was logged since. A test that
  // skips a check leaves its lines to turn up in the following one.
  Lines commands() { return app.log()->take_commands(); }

  Origins origins;
  FakeApp app;
  std::shared_ptr<FakeWindow> panel;
  // Passed to every new-window hook in a test, so popups made through different hooks draw on one
  // sequence.
  PopupCounter counter;
};

// Adds nothing: the popup test needs only an object whose identity it can compare.
class TestConfiguration : public shell::WebViewConfiguration {};

TEST_F(HandlersTest, PanelNavigationActsOnEachClass) {
  auto navigate = make_navigation_hook(app, origins, RequestingWindow::Panel);
  struct Case {
    const char* url;
    bool allowed;
    // The exact calls expected. An empty list on a refused row means the address was dropped, not
    // handed to the opener.
    Lines shell_calls;
  };
  const Case cases[] = {
      {"https://zelvo.com.br/panel/orders", true, {}},
      {"https://example.com/", true, {}},
      {"about:blank", true, {}},
      {"data:text/plain,x", true, {}},
      {"mailto:ana@example.com", false, {"opener: open mailto:ana@example.com"}},
      {"file:///etc/passwd", false, {}},
      {"javascript:alert(1)", false, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigate(clicked(c.url)), c.allowed) << c.url;
    EXPECT_EQ(commands(), c.shell_calls) << c.url;
  }
}

TEST_F(HandlersTest, OnlyThePageOrTheUsersClickLetsANavigationOut) {
  auto navigate = make_navigation_hook(app, origins, RequestingWindow::Panel);
  // Another document's scripted mailto: stays in.
  shell::NavigationRequest framed = clicked("mailto:ana@example.com");
  framed.activation = shell::Activation::None;
  framed.initiator = shell::Initiator::OtherDocument;
  EXPECT_FALSE(navigate(framed));
  EXPECT_EQ(commands(), Lines{});
  // The page's own goes out, and another document's on a click.
  shell::NavigationRequest scripted = clicked("mailto:ana@example.com");
  // The initiator is still the page, so this differs from the refused request above only in who
  // started it.
  scripted.activation = shell::Activation::None;
  EXPECT_FALSE(navigate(scripted));
  EXPECT_EQ(commands(), Lines{"opener: open mailto:ana@example.com"});
  // Only the activation changes from the first request, so the click alone accounts for the
  // different result.
  framed.activation = shell::Activation::User;
  EXPECT_FALSE(navigate(framed));
  EXPECT_EQ(commands(), Lines{"opener: open mailto:ana@example.com"});
  // A frame's click that takes the whole window to another site: the page
  // stays, the browser gets the address, in the window's name.
  shell::NavigationRequest taken_over = clicked("https://login.example.com/");
  // The stage matters: the decision table lets another document load a foreign address at the
  // request stage, and sends it out only once the window's own page has the response.
  taken_over.stage = shell::NavigationStage::PageResponse;
  taken_over.initiator = shell::Initiator::OtherDocument;
  EXPECT_FALSE(navigate(taken_over));
  EXPECT_EQ(commands(), Lines{"opener: open https://login.example.com/"});
  // Three entries for four navigations: the refused mailto never reached the opener.
  EXPECT_EQ(app.opener.sources, (Lines{"main", "main", "main"}));
  auto from_backoffice = make_navigation_hook(app, origins, RequestingWindow::BackOffice);
  EXPECT_FALSE(from_backoffice(clicked("tel:+5511999990000")));
  EXPECT_EQ(app.opener.sources.back(), "backoffice");
}

TEST_F(HandlersTest, AFrameNeverSwitchesWindows) {
  // With queued spawning, a switch that was started by mistake would show up twice: as a logged
  // spawn and as a task for run_queued to count.
  app.spawn_mode = FakeApp::Spawn::Queued;
  auto navigate = make_navigation_hook(app, origins, RequestingWindow::Panel);
  shell::NavigationRequest framed = clicked("https://backoffice.zelvo.com.br/conta/excluir?confirmar=sim");
  framed.initiator = shell::Initiator::OtherDocument;
  EXPECT_FALSE(navigate(framed));
  framed.activation = shell::Activation::None;
  EXPECT_FALSE(navigate(framed));
  EXPECT_EQ(commands(), Lines{});
  EXPECT_EQ(app.run_queued(), 0u);
}

TEST_F(HandlersTest, OutsideIsRefusedEvenWhenTheOpenerFails) {
  // The opener still logs the attempt but reports failure. The hook must go on answering false, or
  // the back-office window would load the foreign page itself.
  app.opener.failure_text = "Operation not supported";
  auto navigate = make_navigation_hook(app, origins, RequestingWindow::BackOffice);
  EXPECT_FALSE(navigate(clicked("https://example.com/x")));
  EXPECT_EQ(commands(), Lines{"opener: open https://example.com/x (fails)"});
}

TEST_F(HandlersTest, BackofficeLinkFromThePanelStartsATaskAndRefuses) {
  app.spawn_mode = FakeApp::Spawn::Queued;
  auto navigate = make_navigation_hook(app, origins, RequestingWindow::Panel);
  EXPECT_FALSE(navigate(clicked("https://backoffice.zelvo.com.br/clients/7")));
  // The handler answers before the task has done anything.
  EXPECT_EQ(commands(), Lines{"app: spawn (queued)"});
  // run_queued returns how many tasks it ran; exactly one switch was waiting.
  EXPECT_EQ(app.run_queued(), 1u);
  // The order is part of the check. The new window is unmaximized, placed and sized before it is
  // shown, and the panel is hidden only after the back-office has the focus, so a window stays on
  // screen throughout the switch.
  EXPECT_EQ(commands(), (Lines{"app: create_window backoffice https://backoffice.zelvo.com.br/clients/7",
                               "backoffice: unmaximize", "backoffice: set_position 100,50",
                               "backoffice: set_inner_size 1280x800", "backoffice: unminimize",
                               "backoffice: show", "backoffice: set_focus", "main: hide", "main: hide_webview"}));
}

TEST_F(HandlersTest, PanelLinkFromTheBackofficeBringsThePanelBack) {
  auto backoffice = app.add_window("backoffice");
  // Sets the state a switch to the back-office leaves behind: the panel exists but is hidden.
  panel->visible = false;
  auto navigate = make_navigation_hook(app, origins, RequestingWindow::BackOffice);
  EXPECT_FALSE(navigate(clicked("https://zelvo.com.br/panel/orders")));
  // Spawning is immediate here, so the whole switch is logged before the hook returns. The panel
  // navigates before it is shown, which avoids flashing the old page. Position 0,0 and size
  // 800x600 come from the back-office window, whose geometry this test leaves as the fake created
  // it.
  EXPECT_EQ(commands(), (Lines{"app: spawn", "main: navigate https://zelvo.com.br/panel/orders", "main: unmaximize",
                               "main: set_position 0,0", "main: set_inner_size 800x600", "main: unminimize",
                               "main: show", "main: set_focus", "backoffice: hide", "backoffice: hide_webview"}));

  // The panel URL itself keeps the panel's page.
  backoffice->visible = true;
  EXPECT_FALSE(navigate(clicked("https://zelvo.com.br/panel")));
  const Lines lines = commands();
  // Looks only for navigate lines, so changes to the other steps of the switch do not break this
  // check.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("navigate") != std::string::npos; }), 0)
      << ::testing::PrintToString(lines);
}

TEST_F(HandlersTest, PopupWindowForStay) {
  auto new_window = make_new_window_hook(app, origins, RequestingWindow::Panel, counter);
  auto configuration = std::make_shared<TestConfiguration>();
  shell::NewWindowRequest request{parse("https://zelvo.com.br/panel/print/7"), shell::LogicalPosition{40, 30},
                                  shell::LogicalSize{500, 400}, configuration};
  shell::WindowHandle popup = new_window(request);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->label(), "popup-0");
  auto created = app.window("popup-0");
  ASSERT_EQ(created, popup);
  const shell::WindowDescription& description = *created->description;
  // The requested print address is not in the description: the popup is described at about:blank
  // and given the request's configuration.
  EXPECT_EQ(description.url, "about:blank");
  EXPECT_EQ(description.title, "Zelvo");
  // Whatever its page calls itself, the window says whose page it shows.
  EXPECT_TRUE(description.title_names_origin);
  EXPECT_EQ(description.position, (shell::LogicalPosition{40, 30}));
  EXPECT_EQ(description.inner_size, (shell::LogicalSize{500, 400}));
  // Compares pointers, so an equal copy of the configuration would fail.
  EXPECT_EQ(description.configuration, configuration);
  EXPECT_TRUE(description.on_title_change);
  // Of the four hooks, a popup gets only the title one. It also gets no initialization scripts,
  // unlike the back-office window.
  EXPECT_FALSE(description.on_navigation);
  EXPECT_FALSE(description.on_new_window);
  EXPECT_FALSE(description.on_download);
  EXPECT_TRUE(description.initialization_scripts.empty());

  // Without a position or size the shell's defaults apply.
  ASSERT_NE(new_window({parse("https://www.facebook.com/dialog"), std::nullopt, std::nullopt, nullptr}), nullptr);
  EXPECT_FALSE(app.window("popup-1")->description->position.has_value());
  EXPECT_FALSE(app.window("popup-1")->description->inner_size.has_value());
  // A popup is the page's own small window: no desktop shortcuts.
  EXPECT_FALSE(app.window("popup-1")->description->keyboard_shortcuts);
}

TEST_F(HandlersTest, PopupNumbersAreNeverGivenBack) {
  auto new_window = make_new_window_hook(app, origins, RequestingWindow::BackOffice, counter);
  const shell::NewWindowRequest request{parse("about:blank"), std::nullopt, std::nullopt, nullptr};
  ASSERT_NE(new_window(request), nullptr);
  // Makes only the second creation fail. That attempt still uses up number 1, so the third request
  // gets popup-2 and popup-1 stays unused.
  app.fail_creation_of = {"popup-1"};
  EXPECT_EQ(new_window(request), nullptr);
  ASSERT_NE(new_window(request), nullptr);
  EXPECT_NE(app.window("popup-0"), nullptr);
  EXPECT_EQ(app.window("popup-1"), nullptr);
  EXPECT_NE(app.window("popup-2"), nullptr);
}

TEST_F(HandlersTest, PopupCountersAreSharedByAllHandlers) {
  auto from_panel = make_new_window_hook(app, origins, RequestingWindow::Panel, counter);
  auto from_backoffice = make_new_window_hook(app, origins, RequestingWindow::BackOffice, counter);
  // With a counter for each hook, both calls would answer popup-0 and two windows would share a
  // label.
  EXPECT_EQ(from_panel({parse("blob:https://zelvo.com.br/1"), {}, {}, nullptr})->label(), "popup-0");
  EXPECT_EQ(from_backoffice({parse("https://backoffice.zelvo.com.br/r"), {}, {}, nullptr})->label(), "popup-1");
}

TEST_F(HandlersTest, NewWindowRefusalsActOnTheClass) {
  auto from_panel = make_new_window_hook(app, origins, RequestingWindow::Panel, counter);
  struct Case {
    const char* url;
    Lines shell_calls;
  };
  app.spawn_mode = FakeApp::Spawn::Queued;
  const Case cases[] = {
      {"https://example.com/", {"opener: open https://example.com/"}},
      {"data:text/html,x", {}},
      {"file:///tmp/x", {}},
      {"tel:123", {"opener: open tel:123"}},
      {"https://backoffice.zelvo.com.br/x", {"app: spawn (queued)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_panel({parse(c.url), {}, {}, nullptr}), nullptr) << c.url;
    EXPECT_EQ(commands(), c.shell_calls) << c.url;
  }
  auto from_backoffice = make_new_window_hook(app, origins, RequestingWindow::BackOffice, counter);
  EXPECT_EQ(from_backoffice({parse("https://zelvo.com.br/panel/x"), {}, {}, nullptr}), nullptr);
  EXPECT_EQ(from_backoffice({parse("https://www.facebook.com/"), {}, {}, nullptr}), nullptr);
  EXPECT_EQ(commands(), (Lines{"app: spawn (queued)", "opener: open https://www.facebook.com/"}));
  // No popup was created for any of them, and no number was used.
  EXPECT_EQ(from_panel({parse("about:blank"), {}, {}, nullptr})->label(), "popup-0");
}

TEST_F(HandlersTest, TitleFollowsThePage) {
  auto popup = app.add_window("popup-4");
  auto on_title = make_title_change_hook();
  // The surrounding spaces must survive: the hook passes the page's title on untrimmed.
  on_title(*popup, "  Relatório de vendas  ");
  EXPECT_EQ(popup->title, "  Relatório de vendas  ");
  // Makes the next set_title fail. The hook has no result to report it with, so the check is that
  // it still tries and returns normally.
  popup->fail("set_title");
  on_title(*popup, "");
  EXPECT_EQ(commands(), (Lines{"popup-4: set_title   Relatório de vendas  ", "popup-4: set_title (fails)"}));
}

TEST_F(HandlersTest, AnotherDocumentsDownloadNeedsTheUsersClick) {
  auto on_download = make_download_hook(app);
  using shell::Activation;
  using shell::Initiator;
  struct Case {
    Initiator initiator;
    Activation activation;
    bool accepted;
  };
  // All four combinations of initiator and activation; only another document acting without a
  // click is refused.
  const Case cases[] = {
      {Initiator::Page, Activation::None, true},
      {Initiator::Page, Activation::User, true},
      {Initiator::OtherDocument, Activation::User, true},
      {Initiator::OtherDocument, Activation::None, false},
  };
  for (const auto& c : cases) {
    const shell::DownloadRequested requested{"http://127.0.0.1:18433/download/report.pdf", "/root/Downloads/report.pdf",
                                             c.initiator, c.activation};
    EXPECT_EQ(on_download(*panel, requested), c.accepted)
        << static_cast<int>(c.initiator) << " " << static_cast<int>(c.activation);
  }
  // Neither accepting nor refusing a request touches the shell; the notification waits for the
  // download to finish.
  EXPECT_TRUE(commands().empty());
}

TEST_F(HandlersTest, DownloadsAreAcceptedAndSuccessIsAnnounced) {
  auto on_download = make_download_hook(app);
  // Initiator and activation keep their defaults, which therefore have to be a pair the hook
  // accepts.
  EXPECT_TRUE(on_download(*panel, shell::DownloadRequested{"https://zelvo.com.br/r.csv", "/root/Downloads/r.csv"}));
  EXPECT_TRUE(commands().empty());
  // A failed download has no path and a false success flag. The hook still answers true but
  // announces nothing.
  EXPECT_TRUE(on_download(*panel, shell::DownloadFinished{"https://zelvo.com.br/r.csv", std::nullopt, false}));
  EXPECT_TRUE(commands().empty());
  EXPECT_TRUE(on_download(*panel, shell::DownloadFinished{"https://zelvo.com.br/r.csv", "/root/Downloads/r.csv", true}));
  EXPECT_TRUE(on_download(*panel, shell::DownloadFinished{"https://zelvo.com.br/s.csv", "/elsewhere/s.csv", true}));
  const std::string notification = "notifications: show \"Download concluído\" \"O arquivo está na pasta Downloads.\"";
  EXPECT_EQ(commands(), (Lines{notification, notification}));

  // A notification that cannot be shown does not change the answer, though the attempt is still
  // logged.
  app.notification_service.result = make_error("no daemon");
  EXPECT_TRUE(on_download(*panel, shell::DownloadFinished{"https://zelvo.com.br/t.csv", "/root/Downloads/t.csv", true}));
  EXPECT_EQ(commands(), Lines{notification});
}

TEST_F(HandlersTest, ClickingTheDownloadNotificationShowsTheFile) {
  auto on_download = make_download_hook(app);
  int shown_in_folder = 0;
  // The last field is the action that shows the file. It captures the local counter by reference,
  // so it may run only while this test is active.
  shell::DownloadFinished finished{"https://zelvo.com.br/r.csv", "/root/Downloads/r.csv", true,
                                   [&] { ++shown_in_folder; }};
  EXPECT_TRUE(on_download(*panel, finished));
  ASSERT_EQ(app.notification_service.shown.size(), 1u);
  const shell::Notification& notification = app.notification_service.shown.back();
  EXPECT_EQ(notification.title, "Download concluído");
  EXPECT_EQ(notification.body, "O arquivo está na pasta Downloads.");
  // Must stop the test if the action is missing, because calling an empty std::function throws.
  ASSERT_TRUE(notification.on_click);
  // Still zero: the hook hands the action to the notification and does not run it itself.
  EXPECT_EQ(shown_in_folder, 0);
  notification.on_click();
  EXPECT_EQ(shown_in_folder, 1);
}

// Adds no members; it only groups the open_backoffice tests under their own suite name.
class OpenBackofficeTest : public HandlersTest {};

TEST_F(OpenBackofficeTest, CreatesTheWindowWithItsAttributes) {
  open_backoffice(app, origins, parse("https://backoffice.zelvo.com.br/clients/7"));
  auto backoffice = app.window("backoffice");
  ASSERT_NE(backoffice, nullptr);
  const shell::WindowDescription& d = *backoffice->description;
  EXPECT_EQ(d.url, "https://backoffice.zelvo.com.br/clients/7");
  EXPECT_EQ(d.title, "Backoffice Zelvo");
  EXPECT_EQ(d.inner_size, (shell::LogicalSize{1280, 800}));
  EXPECT_EQ(d.min_inner_size, (shell::LogicalSize{960, 600}));
  EXPECT_EQ(d.title_bar_style, shell::TitleBarStyle::Overlay);
  EXPECT_TRUE(d.keyboard_shortcuts);
  EXPECT_EQ(d.window_buttons_position, (shell::LogicalPosition{18, 39}));
  // The script is filled with the back-office origin, not the panel's, and is the only one
  // injected.
  EXPECT_EQ(d.initialization_scripts, std::vector<std::string>{fill_titlebar_script(origins.backoffice_origin)});
  EXPECT_TRUE(d.on_navigation && d.on_new_window && d.on_title_change && d.on_download);
  // The position is not part of the description. As the switch from the panel shows, it is set by
  // a separate call after creation.
  EXPECT_FALSE(d.position.has_value());
  EXPECT_TRUE(backoffice->visible);
  EXPECT_FALSE(panel->visible);

  // Its handlers are the back-office ones: a panel page brings the panel back.
  app.spawn_mode = FakeApp::Spawn::Queued;
  // The switch stays queued, so this checks the answer without moving any window. A panel hook
  // would give the opposite answer to both addresses.
  EXPECT_FALSE(d.on_navigation(clicked("https://zelvo.com.br/panel")));
  EXPECT_TRUE(d.on_navigation(clicked("https://backoffice.zelvo.com.br/other")));
}

TEST_F(OpenBackofficeTest, ReusesTheWindowAndNavigatesUnlessHome) {
  auto backoffice = app.add_window("backoffice");
  backoffice->visible = false;
  struct Case {
    const char* url;
    bool navigates;
  };
  // Home is the bare root. Parsing turns a missing slash and the default port 443 into that same
  // address, so those rows leave the current page alone. An empty query still counts as a
  // difference, since "/?" keeps its question mark once parsed.
  const Case cases[] = {
      {"https://backoffice.zelvo.com.br/clients/8", true},
      {"https://backoffice.zelvo.com.br/", false},
      {"https://backoffice.zelvo.com.br", false},
      {"https://backoffice.zelvo.com.br:443/", false},
      {"https://backoffice.zelvo.com.br/?", true},
      {"https://backoffice.zelvo.com.br/?x=1", true},
      {"https://backoffice.zelvo.com.br/#top", true},
  };
  for (const auto& c : cases) {
    // Each pass hides the panel, so it has to be visible again for the next one to be a real
    // switch.
    panel->visible = true;
    open_backoffice(app, origins, parse(c.url));
    const Lines lines = commands();
    ASSERT_FALSE(lines.empty());
    // Uses the parsed form of the address, because that is what the log holds, not the row's
    // spelling.
    const std::string navigation = "backoffice: navigate " + parse(c.url).href();
    // Compares with the first line only: when there is a navigation, it has to come before the
    // window is placed and shown.
    EXPECT_EQ(lines.front() == navigation, c.navigates) << c.url << ": " << ::testing::PrintToString(lines);
    // Matches whole lines, so "main: hide_webview" is not counted as a second hide.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("main: hide")), 1) << c.url;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("backoffice: show")), 1) << c.url;
    EXPECT_TRUE(backoffice->visible && !panel->visible) << c.url;
  }
  const Lines all = app.log()->lines();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.starts_with("app: create_window"); }),
            0);
}

TEST_F(OpenBackofficeTest, NavigationFailureStillBringsItForward) {
  auto backoffice = app.add_window("backoffice");
  // Only the navigation fails; the window must still replace the panel, with whatever page it
  // already had.
  backoffice->fail("navigate");
  open_backoffice(app, origins, parse("https://backoffice.zelvo.com.br/x"));
  EXPECT_FALSE(panel->visible);
  EXPECT_TRUE(backoffice->visible);
}

TEST_F(OpenBackofficeTest, RefusedCreationShowsNothing) {
  app.fail_creation = true;
  open_backoffice(app, origins, parse("https://backoffice.zelvo.com.br/x"));
  // The failed creation is the only call. Hiding the panel at this point would leave the user with
  // no window.
  EXPECT_EQ(commands(), Lines{"app: create_window backoffice https://backoffice.zelvo.com.br/x (fails)"});
  EXPECT_TRUE(panel->visible);
}

TEST_F(OpenBackofficeTest, WithoutThePanelItIsJustShown) {
  app.close_window("main");
  open_backoffice(app, origins, parse("https://backoffice.zelvo.com.br/x"));
  // With no panel there is no geometry to copy and nothing to hide, so those lines of the usual
  // switch are absent.
  EXPECT_EQ(commands(), (Lines{"app: create_window backoffice https://backoffice.zelvo.com.br/x",
                               "backoffice: unminimize", "backoffice: show", "backoffice: set_focus"}));
}

}  // namespace
}  // namespace zelvo
