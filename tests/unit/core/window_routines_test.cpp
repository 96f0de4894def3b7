/*
 * Checks the routines that show, hide, navigate and swap the panel and back-office windows, and
 * the event listener that builds on them. The tests act on fake windows labelled "main" and
 * "backoffice" and compare the logged commands in their exact order. HiddenPages is the state the
 * routines share: it remembers whose page is hidden, so a web view gets a request only when that
 * changes. Expectations therefore depend on what ran before them, both in this record and in the
 * log, which commands() empties.
 */
#include "core/window_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/hidden_pages.h"
#include "core/window_event_listener.h"
#include "fake_shell.h"

namespace zelvo {
namespace {

using testing::FakeApp;
using testing::FakeWindow;
using Lines = std::vector<std::string>;

// Gives the two windows different places and sizes, so a copied geometry shows which window it
// came from. Both start out visible.
class WindowRoutinesTest : public ::testing::Test {
 protected:
  WindowRoutinesTest() {
    // Without this record set_page_visible does nothing, and the hide_webview and show_webview
    // lines would be missing from the log.
    app.state().manage(hidden_pages);
    panel = app.add_window("main");
    backoffice = app.add_window("backoffice");
    panel->position = {100, 50};
    panel->size = {1280, 800};
    backoffice->position = {300, 300};
    backoffice->size = {1000, 700};
  }
  // Takes the lines out of the log, so each call returns only the commands since the previous one.
  // Questions such as is_visible are not among them.
  Lines commands() { return app.log()->take_commands(); }

  // Shared with the application's state, so a test can read the same record that the routines
  // change.
  std::shared_ptr<HiddenPages> hidden_pages = std::make_shared<HiddenPages>();
  FakeApp app;
  std::shared_ptr<FakeWindow> panel;
  std::shared_ptr<FakeWindow> backoffice;
};

TEST_F(WindowRoutinesTest, OneWebViewRequestPerTransition) {
  // The steps build on each other: the second Hidden finds the page recorded as hidden already and
  // asks the web view for nothing.
  const std::pair<PageVisibility, Lines> steps[] = {
      {PageVisibility::Hidden, {"main: hide_webview"}},
      {PageVisibility::Hidden, {}},
      {PageVisibility::Visible, {"main: show_webview"}},
      {PageVisibility::Visible, {}},
      {PageVisibility::Hidden, {"main: hide_webview"}},
  };
  for (const auto& [visibility, expected] : steps) {
    set_page_visible(app, *panel, visibility);
    EXPECT_EQ(commands(), expected);
  }
  EXPECT_TRUE(hidden_pages->is_hidden("main"));
  EXPECT_FALSE(hidden_pages->is_hidden("backoffice"));
}

TEST_F(WindowRoutinesTest, AFailedWebViewRequestStillCountsAsTheTransition) {
  panel->fail("hide_webview");
  set_page_visible(app, *panel, PageVisibility::Hidden);
  set_page_visible(app, *panel, PageVisibility::Hidden);
  // One line for two calls: the first records the page as hidden although the request failed, so
  // the second does not try again.
  EXPECT_EQ(commands(), Lines{"main: hide_webview (fails)"});
}

// Does not use the fixture, because the fixture's constructor would register the record.
TEST(HiddenPagesRecord, WithoutARegisteredRecordNothingHappens) {
  FakeApp app;
  auto window = app.add_window("main");
  set_page_visible(app, *window, PageVisibility::Hidden);
  set_page_visible(app, *window, PageVisibility::Visible);
  EXPECT_TRUE(app.log()->commands().empty());

  // The window routines still show and hide the window itself.
  hide_window(app, *window);
  EXPECT_EQ(app.log()->commands(), Lines{"main: hide"});
}

TEST_F(WindowRoutinesTest, ShowWindowShowsTheWebViewAtOnce) {
  hide_window(app, *panel);
  EXPECT_EQ(commands(), (Lines{"main: hide", "main: hide_webview"}));
  show_window(app, *panel);
  // The page is shown before the window, so the window does not come up with a hidden web view.
  // Hiding goes the other way round, window first.
  EXPECT_EQ(commands(), (Lines{"main: show_webview", "main: unminimize", "main: show", "main: set_focus"}));
}

TEST_F(WindowRoutinesTest, ShowWindowGoesOnPastFailures) {
  backoffice->fail_everything();
  show_window(app, *backoffice);
  // Each step is tried although the one before it failed. There is no show_webview because this
  // page was never recorded as hidden.
  EXPECT_EQ(commands(), (Lines{"backoffice: unminimize (fails)", "backoffice: show (fails)",
                               "backoffice: set_focus (fails)"}));
}

struct TakeOverCase {
  const char* name;
  // Changes the window that is being left before take_over looks at it.
  std::function<void(FakeWindow& current)> arrange;
  // Holds the whole command log of the case, which ends with the lines that hide "main".
  Lines target_commands;
};

TEST_F(WindowRoutinesTest, KeepAppReachableMinimizesAHiddenPanelOntoTheTaskList) {
  struct Case {
    const char* name;
    bool panel_visible;
    bool backoffice_visible;
    Lines expected;
  };
  // minimize comes before show, so the panel enters the task list without first appearing on
  // screen.
  const Case cases[] = {
      {"nothing on screen", false, false, {"main: minimize", "main: show"}},
      {"the panel on screen", true, false, {}},
      {"the back-office window on screen", false, true, {}},
  };
  for (const Case& c : cases) {
    // Only the visibility is set anew for each case. The panel stays minimized from the first case
    // on, so the second also shows that a minimized but visible panel counts as reachable.
    panel->visible = c.panel_visible;
    backoffice->visible = c.backoffice_visible;
    commands();
    keep_app_reachable(app);
    EXPECT_EQ(commands(), c.expected) << c.name;
  }
}

TEST_F(WindowRoutinesTest, TakeOverCopiesThePlaceOfAWindowOnScreen) {
  const Lines shown_and_focused = {"backoffice: unminimize", "backoffice: show", "backoffice: set_focus"};
  // Puts the commands of a case in front of the part common to all of them. In that part the
  // target is shown and focused before the old window is hidden, so the change leaves no moment
  // without a window.
  auto with = [&](Lines first) {
    first.insert(first.end(), shown_and_focused.begin(), shown_and_focused.end());
    first.insert(first.end(), {"main: hide", "main: hide_webview"});
    return first;
  };
  // The place is copied only from a window known to be visible and not taken to be minimized. If
  // is_visible fails the window counts as not visible, while a failed is_minimized or is_maximized
  // counts as false. A maximized window passes on that state and no coordinates. Position and size
  // are copied separately, so losing one still leaves the other.
  const TakeOverCase cases[] = {
      {"visible", [](FakeWindow&) {},
       with({"backoffice: unmaximize", "backoffice: set_position 100,50", "backoffice: set_inner_size 1280x800"})},
      {"minimized", [](FakeWindow& w) { w.minimized = true; }, with({})},
      {"maximized", [](FakeWindow& w) { w.maximized = true; }, with({"backoffice: maximize"})},
      {"not visible", [](FakeWindow& w) { w.visible = false; }, with({})},
      {"visibility unknown", [](FakeWindow& w) { w.fail("is_visible"); }, with({})},
      {"minimized state unknown", [](FakeWindow& w) { w.fail("is_minimized"); },
       with({"backoffice: unmaximize", "backoffice: set_position 100,50", "backoffice: set_inner_size 1280x800"})},
      {"maximized state unknown", [](FakeWindow& w) { w.fail("is_maximized"); },
       with({"backoffice: unmaximize", "backoffice: set_position 100,50", "backoffice: set_inner_size 1280x800"})},
      {"position unknown", [](FakeWindow& w) { w.fail("outer_position"); },
       with({"backoffice: unmaximize", "backoffice: set_inner_size 1280x800"})},
      {"size unknown", [](FakeWindow& w) { w.fail("inner_size"); },
       with({"backoffice: unmaximize", "backoffice: set_position 100,50"})},
  };
  for (const auto& c : cases) {
    // A new application for each case, because arranged failures and the record of hidden pages
    // would otherwise carry over into the next.
    FakeApp fresh;
    fresh.state().manage(std::make_shared<HiddenPages>());
    auto current = fresh.add_window("main");
    current->position = {100, 50};
    current->size = {1280, 800};
    auto target = fresh.add_window("backoffice");
    c.arrange(*current);
    take_over(fresh, *target, *current);
    EXPECT_EQ(fresh.log()->commands(), c.target_commands) << c.name;
    EXPECT_TRUE(target->visible) << c.name;
    EXPECT_FALSE(current->visible) << c.name;
  }
}

TEST_F(WindowRoutinesTest, TakeOverFromAFailingWindowStillShowsTheTarget) {
  panel->fail_everything();
  take_over(app, *backoffice, *panel);
  // The visibility of the panel cannot be read, so no geometry is copied. Both hide requests are
  // still made although they fail.
  EXPECT_EQ(commands(), (Lines{"backoffice: unminimize", "backoffice: show", "backoffice: set_focus",
                               "main: hide (fails)", "main: hide_webview (fails)"}));
}

TEST_F(WindowRoutinesTest, TakeOverBringsAHiddenPageBack) {
  hide_window(app, *backoffice);
  // Throws away the lines of the hiding above, so the search below sees only what take_over did.
  commands();
  take_over(app, *backoffice, *panel);
  const Lines lines = commands();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "backoffice: show_webview"), lines.end());
  EXPECT_TRUE(hidden_pages->is_hidden("main"));
  EXPECT_FALSE(hidden_pages->is_hidden("backoffice"));
}

TEST_F(WindowRoutinesTest, VisibleBackoffice) {
  // Gives the window only if it exists and is known to be visible. Hidden, unreadable and closed
  // all lead to null, so callers need to test for just one outcome.
  EXPECT_EQ(visible_backoffice(app), backoffice);
  backoffice->visible = false;
  EXPECT_EQ(visible_backoffice(app), nullptr);
  backoffice->visible = true;
  backoffice->fail("is_visible");
  EXPECT_EQ(visible_backoffice(app), nullptr);
  app.close_window("backoffice");
  EXPECT_EQ(visible_backoffice(app), nullptr);
}

TEST_F(WindowRoutinesTest, ShowAppPrefersAVisibleBackoffice) {
  panel->visible = false;
  show_app(app);
  // No line names "main": with the back-office window in view the panel stays hidden.
  EXPECT_EQ(commands(), (Lines{"backoffice: unminimize", "backoffice: show", "backoffice: set_focus"}));
}

TEST_F(WindowRoutinesTest, ShowAppWithoutAVisibleBackofficeShowsThePanel) {
  backoffice->visible = false;
  panel->visible = false;
  show_app(app);
  EXPECT_EQ(commands(), (Lines{"main: unminimize", "main: show", "main: set_focus"}));

  app.close_window("backoffice");
  show_app(app);
  EXPECT_EQ(commands(), (Lines{"main: unminimize", "main: show", "main: set_focus"}));
}

TEST_F(WindowRoutinesTest, ShowPanelTakesOverFromAVisibleBackoffice) {
  panel->visible = false;
  show_panel(app);
  // The same routine as a take-over towards the back-office window with the roles reversed, so the
  // panel receives 300,300 and 1000x700.
  EXPECT_EQ(commands(), (Lines{"main: unmaximize", "main: set_position 300,300", "main: set_inner_size 1000x700",
                               "main: unminimize", "main: show", "main: set_focus", "backoffice: hide",
                               "backoffice: hide_webview"}));
}

TEST_F(WindowRoutinesTest, ShowPanelWithoutPanelDoesNothing) {
  // With the panel gone both routines below return quietly. They neither create a new panel nor
  // touch the visible back-office window.
  app.close_window("main");
  show_panel(app);
  open_in_panel(app, *url::URL::parse("https://zelvo.com.br/panel/x"));
  EXPECT_TRUE(commands().empty());
}

TEST_F(WindowRoutinesTest, OpenPanelAtNavigatesUnlessTargetIsThePanelUrl) {
  backoffice->visible = false;
  const url::URL panel_url = *url::URL::parse("https://zelvo.com.br/panel");
  // The target equals the panel URL, so there is no navigate line and the page already open in the
  // panel is kept.
  open_panel_at(app, panel_url, panel_url);
  EXPECT_EQ(commands(), (Lines{"main: unminimize", "main: show", "main: set_focus"}));

  // The comparison covers the whole URL: a fragment, an empty query or a trailing slash is enough
  // to make it a different target.
  for (const char* other : {"https://zelvo.com.br/panel/orders", "https://zelvo.com.br/panel#x",
                            "https://zelvo.com.br/panel?", "https://zelvo.com.br/panel/"}) {
    open_panel_at(app, *url::URL::parse(other), panel_url);
    EXPECT_EQ(commands(), (Lines{"main: navigate " + url::URL::parse(other)->href(), "main: unminimize",
                                 "main: show", "main: set_focus"}))
        << other;
  }
}

TEST_F(WindowRoutinesTest, OpenInPanelGoesOnWhenNavigationFails) {
  backoffice->visible = false;
  panel->fail("navigate");
  open_in_panel(app, *url::URL::parse("https://zelvo.com.br/panel/x"));
  // A failed navigation does not keep the panel from being brought to the front.
  EXPECT_EQ(commands(), (Lines{"main: navigate https://zelvo.com.br/panel/x (fails)", "main: unminimize",
                               "main: show", "main: set_focus"}));
}

// Adds the event listener to the same pair of windows, so its effects show up in the same log.
class WindowEventTest : public WindowRoutinesTest {
 protected:
  void send(FakeWindow& window, const shell::WindowEvent& event) { on_window_event(app, window, event); }
};

TEST_F(WindowEventTest, ClosingThePanelHidesIt) {
  int prevented = 0;
  send(*panel, shell::WindowCloseRequested{[&] { ++prevented; }});
  // A count and not a flag, so a second veto for the same event would be noticed.
  EXPECT_EQ(prevented, 1);
  EXPECT_EQ(commands(), (Lines{"main: hide", "main: hide_webview"}));
}

TEST_F(WindowEventTest, ClosingThePanelWithoutATrayHostMinimizesIt) {
  app.presence = shell::TrayPresence::NoHost;
  int prevented = 0;
  send(*panel, shell::WindowCloseRequested{[&] { ++prevented; }});
  EXPECT_EQ(prevented, 1);
  // Minimizing keeps the window on the task list, where it can be reached without a tray icon. Its
  // page is hidden all the same.
  EXPECT_EQ(commands(), (Lines{"main: minimize", "main: hide_webview"}));
  EXPECT_TRUE(panel->visible);
  EXPECT_TRUE(panel->minimized);

  // A host that turns up later makes the next close hide the window again
  // (its page is hidden already).
  app.presence = shell::TrayPresence::Shown;
  send(*panel, shell::WindowCloseRequested{[&] { ++prevented; }});
  EXPECT_EQ(prevented, 2);
  // There is no second hide_webview because the first close already recorded the page as hidden.
  EXPECT_EQ(commands(), (Lines{"main: hide"}));
  EXPECT_FALSE(panel->visible);
}

TEST_F(WindowEventTest, ClosingOtherWindowsIsLeftAlone) {
  int prevented = 0;
  auto popup = app.add_window("popup-3");
  // Neither closing is vetoed and no command is issued, so the shell closes these windows in its
  // usual way.
  for (FakeWindow* window : {backoffice.get(), popup.get()}) {
    send(*window, shell::WindowCloseRequested{[&] { ++prevented; }});
  }
  EXPECT_EQ(prevented, 0);
  EXPECT_TRUE(commands().empty());
}

TEST_F(WindowEventTest, ResizeAndFocusRefreshThePageVisibility) {
  struct Step {
    const char* name;
    std::function<void()> arrange;
    shell::WindowEvent event;
    Lines expected;
  };
  // Each step starts from the state the previous one left. After the first step the page is
  // hidden; losing the focus or moving does not bring it back even though the window is no longer
  // minimized, and gaining the focus does. The resize after that finds nothing to change.
  const Step steps[] = {
      {"minimized, resized", [&] { panel->minimized = true; }, shell::WindowResized{}, {"main: hide_webview"}},
      {"minimized, focus", [] {}, shell::WindowFocusChanged{true}, {}},
      {"back, focus lost", [&] { panel->minimized = false; }, shell::WindowFocusChanged{false}, {}},
      {"back, moved", [] {}, shell::WindowMoved{}, {}},
      {"back, focus gained", [] {}, shell::WindowFocusChanged{true}, {"main: show_webview"}},
      {"back, resized", [] {}, shell::WindowResized{}, {}},
      {"not visible, resized", [&] { panel->visible = false; }, shell::WindowResized{}, {"main: hide_webview"}},
      {"visibility unknown counts as visible", [&] { panel->fail("is_visible"); }, shell::WindowResized{},
       {"main: show_webview"}},
      {"minimized state unknown counts as not minimized",
       [&] {
         // The window really is minimized here but cannot say so. The page is already shown from
         // the step before, so no command means the unknown state was taken as not minimized.
         panel->succeed("is_visible");
         panel->visible = true;
         panel->minimized = true;
         panel->fail("is_minimized");
       },
       shell::WindowResized{},
       {}},
      {"destroyed", [] {}, shell::WindowDestroyed{}, {}},
  };
  for (const auto& step : steps) {
    step.arrange();
    send(*panel, step.event);
    EXPECT_EQ(commands(), step.expected) << step.name;
  }
}

TEST_F(WindowEventTest, EventsOfUnknownWindowsAreIgnored) {
  // Shares the log but is not added to the application, so a lookup by its label finds nothing.
  FakeWindow stranger("popup-9", app.log());
  stranger.minimized = true;
  send(stranger, shell::WindowResized{});
  send(stranger, shell::WindowCloseRequested{[] { ADD_FAILURE() << "prevented"; }});
  // Reads lines() because the lookups are questions and would not appear among the commands. One
  // lookup per event, and nothing after it, shows that the listener stops there.
  EXPECT_EQ(app.log()->lines(), (Lines{"app: get_window popup-9?", "app: get_window popup-9?"}));
}

}  // namespace
}  // namespace zelvo
