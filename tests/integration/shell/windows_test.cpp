// Windows of the real shell: the registry by label, queries and commands,
// the events the listener hears, handles that outlive their window (and the
// thread their window object ends on), the overlay title bar's buttons and
// resize bands, and the default size.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/native_window.h"
#include "shell/gtk/window/resize_bands.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using shell::WindowDescription;

// The smallest description the tests share: about:blank needs no server, and the fixed size of 400
// by 300 gives each test the same start. Tests change single fields of the result.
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
  // Both start as null so that g_free is harmless when the command could not be started. Capturing
  // the output also keeps it out of the test's log.
  gchar* out = nullptr;
  gchar* err = nullptr;
  const bool ran = g_spawn_command_line_sync("wmctrl -m", &out, &err, &status, nullptr);
  g_free(out);
  g_free(err);
  // A missing wmctrl lands here and counts as no window manager, so the test that asks is skipped,
  // not failed.
  if (!ran) return false;
  return g_spawn_check_wait_status(status, nullptr);
}

// Creates two windows under different labels and one under a label already taken, then looks each
// up. The refused creation must leave the first window's entry as it was.
TEST(ShellWindows, LabelsAreUniqueAndWindowsAreFoundByLabel) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    auto first = app.create_window(blank_window("one"));
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first.value()->label(), "one");

    auto again = app.create_window(blank_window("one"));
    ASSERT_FALSE(again.ok());
    // The error has to name the label that clashed, so that the message alone tells which window
    // it was.
    EXPECT_NE(again.error().message.find("one"), std::string::npos);

    auto second = app.create_window(blank_window("two"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(app.get_window("one"), first.value());
    EXPECT_EQ(app.get_window("two"), second.value());
    EXPECT_EQ(app.get_window("three"), nullptr);
    // Lookup takes the whole label, case included: "On" is neither "one" nor a usable start of it.
    EXPECT_EQ(app.get_window("On"), nullptr);
  });
}

// Closes the same window twice, first with a listener that refuses and then with one that agrees,
// and checks the registry, the event order and the old handle after each step.
TEST(ShellWindows, CloseRequestCanBePreventedAndAClosedWindowLeavesTheRegistry) {
  // The listener writes the events while the body reads them from the worker thread, so both sides
  // take this lock; the flag and the app pointer are atomic for the same reason.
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
      // The event arrives as const, yet prevent() on it is what keeps the window: the answer goes
      // back through the event, not through a return value.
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

    // Asks as a title bar's close button would, so the listener gets its say; destroying the
    // widget would skip the request. GTK delivers it later from the loop, hence the wait that
    // follows.
    on_main_thread(app, [&] { gtk_window_close(native->gtk_window()); });
    EXPECT_TRUE(wait_until([&] {
      std::lock_guard lock(mutex);
      return !events.empty();
    }));
    EXPECT_EQ(app.get_window("main"), window) << "a prevented close keeps the window";
    EXPECT_EQ(listener_app.load(), &app);  // the running application, handed to the listener

    // Has to be changed before the second request is sent, since the listener reads it when the
    // request arrives.
    prevent = false;
    on_main_thread(app, [&] { gtk_window_close(native->gtk_window()); });
    EXPECT_TRUE(wait_until([&] { return app.get_window("main") == nullptr; }));
    {
      std::lock_guard lock(mutex);
      // One entry for the refused request, then the accepted one and its destruction. The label is
      // already gone from the registry at this point, so the destroyed event is expected to have
      // been heard by then.
      EXPECT_EQ(events, (std::vector<std::string>{"close:main", "close:main", "destroyed:main"}));
    }
    // The handle outlives the window: every call answers an error.
    EXPECT_FALSE(window->is_visible().ok());
    // These calls must come back with an error although the GTK window behind them no longer
    // exists; the handle keeps only the window object alive.
    EXPECT_FALSE(window->show().ok());
    EXPECT_FALSE(window->set_title("x").ok());
    // The label is free again.
    EXPECT_TRUE(app.create_window(blank_window("main")).ok());
  });
}

// Sets each property through the window's interface and reads it back, through the matching query
// where there is one and otherwise from the GTK widget or the page itself.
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
    // GTK widgets are read on the main thread only; the title is copied into a string there
    // because GTK owns the returned text.
    on_main_thread(app, [&] { title = gtk_window_get_title(native->gtk_window()); });
    EXPECT_EQ(title, "Outro título");

    ASSERT_TRUE(window->hide().ok());
    // The fallback is the value that fails the check, so a query that answers an error cannot pass
    // for a hidden window. The checks for a visible window fall back to false likewise.
    EXPECT_FALSE(window->is_visible().value_or(true));
    ASSERT_TRUE(window->show().ok());
    EXPECT_TRUE(window->is_visible().value_or(false));

    ASSERT_TRUE(window->set_inner_size(shell::PhysicalSize{640, 480}).ok());
    // The new size is applied by the display in its own time, so the query is polled and not read
    // once.
    EXPECT_TRUE(wait_until([&] { return window->inner_size().value_or(shell::PhysicalSize{}) == shell::PhysicalSize{640, 480}; }))
        << window->inner_size().value_or(shell::PhysicalSize{}).width << "x" << window->inner_size().value_or(shell::PhysicalSize{}).height;

    // Hides the web view alone. The flag starts as true, so the check can pass only if the main
    // thread really read a hidden view.
    ASSERT_TRUE(window->hide_webview().ok());
    bool view_visible = true;
    on_main_thread(app, [&] { view_visible = gtk_widget_get_visible(GTK_WIDGET(native->web_view())); });
    EXPECT_FALSE(view_visible);
    ASSERT_TRUE(window->show_webview().ok());
    on_main_thread(app, [&] { view_visible = gtk_widget_get_visible(GTK_WIDGET(native->web_view())); });
    EXPECT_TRUE(view_visible);

    // Moves only the fragment of about:blank, which the page can report through location.hash
    // without a server.
    auto target = url::URL::parse("about:blank#moved");
    ASSERT_TRUE(target.has_value());
    ASSERT_TRUE(window->navigate(*target).ok());
    EXPECT_TRUE(wait_for_js(window, "location.hash === '#moved'"));
  });
}

TEST(ShellWindows, WindowManagerStatesAndPositionSurviveHiding) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    // The skip returns from this body only; run_app then ends the application as usual.
    if (!has_window_manager()) GTEST_SKIP() << "needs a window manager on the display";
    auto created = app.create_window(blank_window("main"));
    ASSERT_TRUE(created.ok());
    auto window = created.value();

    ASSERT_TRUE(window->set_position(shell::PhysicalPosition{120, 90}).ok());
    // The position must be reached before hiding, or the later comparison would say nothing about
    // what hiding does to it.
    ASSERT_TRUE(wait_until([&] { return window->outer_position().value_or(shell::PhysicalPosition{}) == shell::PhysicalPosition{120, 90}; }))
        << window->outer_position().value_or(shell::PhysicalPosition{}).x << "," << window->outer_position().value_or(shell::PhysicalPosition{}).y;
    ASSERT_TRUE(window->hide().ok());
    // Gives the window manager time to handle the hiding before the window is shown again.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(window->show().ok());
    EXPECT_TRUE(wait_until([&] { return window->is_visible().value_or(false); }));
    // A fixed pause and not a poll: a poll could succeed on the old position just before the
    // window manager moves the window elsewhere.
    std::this_thread::sleep_for(500ms);
    auto position = window->outer_position().value_or(shell::PhysicalPosition{});
    EXPECT_EQ(position, (shell::PhysicalPosition{120, 90})) << position.x << "," << position.y;

    ASSERT_TRUE(window->maximize().ok());
    EXPECT_TRUE(wait_until([&] { return window->is_maximized().value_or(false); }));
    ASSERT_TRUE(window->unmaximize().ok());
    // An error counts as still maximized here, so the wait goes on until a real answer says
    // otherwise.
    EXPECT_TRUE(wait_until([&] { return !window->is_maximized().value_or(true); }));
  });
}

// Records the thread on which it is destroyed: a window's description goes
// away with the window object.
struct DestructionProbe {
  // Pointers to the test's own variables, declared before run_app is called, so they outlive the
  // application and any window that carries the probe.
  std::mutex* mutex;
  std::optional<std::thread::id>* destroyed_on;
  ~DestructionProbe() {
    std::lock_guard lock(*mutex);
    *destroyed_on = std::this_thread::get_id();
  }
};

// Makes the worker's handle the last owner of a window object and lets go of it there, then
// compares the thread its description was destroyed on with the main thread.
TEST(ShellWindows, AWindowLetGoOfOnAWorkerThreadIsDestroyedOnTheMainThread) {
  std::mutex mutex;
  std::optional<std::thread::id> destroyed_on;
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    std::thread::id main_thread;
    on_main_thread(app, [&] { main_thread = std::this_thread::get_id(); });
    // Without two different threads the final comparison would prove nothing.
    ASSERT_NE(main_thread, std::this_thread::get_id());

    WindowDescription description = blank_window("main");
    // Held by shared pointer because the callback may be copied along with the description: the
    // destructor then runs once, when the last copy goes, and not for each copy.
    auto probe = std::make_shared<DestructionProbe>(&mutex, &destroyed_on);
    description.on_title_change = [probe](shell::Window&, const std::string&) {};
    // Drops the test's own share, leaving the callback as the owner. Otherwise the probe would
    // outlive the window object and record nothing in time.
    probe.reset();
    auto created = app.create_window(std::move(description));
    ASSERT_TRUE(created.ok());
    // Moved out of the result, so that no second handle stays behind in it and keeps the object
    // alive after the reset below.
    shell::WindowHandle window = std::move(created).value();
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());

    // The native window goes; the registry lets go; this worker's handle is
    // the last one.
    on_main_thread(app, [&] { native->destroy(); });
    ASSERT_TRUE(wait_until([&] { return app.get_window("main") == nullptr; }));
    {
      // Scoped so that the lock is free again before the handle is let go of: the probe's
      // destructor takes the same mutex.
      std::lock_guard lock(mutex);
      ASSERT_FALSE(destroyed_on.has_value()) << "the window object went while a handle to it was held";
    }
    window.reset();
    // The destruction may be handed to the main loop, so it need not have happened when reset()
    // returns.
    ASSERT_TRUE(wait_until([&] {
      std::lock_guard lock(mutex);
      return destroyed_on.has_value();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(*destroyed_on, main_thread) << "the window object was destroyed on the thread that let go of it";
  });
}

// The widgets of a window by their names, depth first.
void collect_named(GtkWidget* widget, std::map<std::string, std::vector<GtkWidget*>>& found) {
  // GTK answers the type's name for a widget without a name of its own, so unnamed widgets gather
  // under keys such as GtkBox. A list per name lets the tests notice duplicates.
  found[gtk_widget_get_name(widget)].push_back(widget);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          // The callback is a plain C function pointer and cannot capture, so the map travels
          // through the data pointer.
          collect_named(child, *static_cast<std::map<std::string, std::vector<GtkWidget*>>*>(data));
        },
        &found);
}

// A window with the overlay title bar, large enough to give the bands and buttons room. The tests
// below count on these exact numbers: 1000 by 700, buttons at 18, 39.
WindowDescription overlay_window(std::string label) {
  WindowDescription description = blank_window(std::move(label));
  description.inner_size = shell::LogicalSize{1000, 700};
  description.title_bar_style = shell::TitleBarStyle::Overlay;
  description.window_buttons_position = shell::LogicalPosition{18, 39};
  return description;
}

// Finds the three buttons by widget name and checks what assistive technology is told about them.
TEST(ShellWindows, TitleBarButtonsHavePortugueseNamesAndNoTooltip) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    auto created = app.create_window(overlay_window("main"));
    ASSERT_TRUE(created.ok());
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(created.value().get());
    struct Expected {
      const char* widget;
      const char* name;
    };
    const Expected expected[] = {{"close", "Fechar"}, {"minimize", "Minimizar"}, {"zoom", "Zoom"}};
    on_main_thread(app, [&] {
      std::map<std::string, std::vector<GtkWidget*>> widgets;
      collect_named(GTK_WIDGET(native->gtk_window()), widgets);
      for (const auto& button : expected) {
        SCOPED_TRACE(button.widget);
        // Looking up a missing name adds an empty list, so its size of 0 fails here before front()
        // is called on it. More than one button of a name fails too.
        ASSERT_EQ(widgets[button.widget].size(), 1u);
        GtkWidget* widget = widgets[button.widget].front();
        EXPECT_TRUE(GTK_IS_BUTTON(widget));
        AtkObject* accessible = gtk_widget_get_accessible(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_STREQ(atk_object_get_name(accessible), button.name);
        EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_PUSH_BUTTON);
        EXPECT_FALSE(gtk_widget_get_has_tooltip(widget)) << "a tooltip that draws nothing is worse than none";
      }
    });
  });
}

// Compares the place and size of the eight bands with rectangles worked out from the window's size
// and the shell's own band widths, then checks each cursor.
TEST(ShellWindows, FramelessWindowsHaveResizeBandsAlongEveryEdgeAndCorner) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    auto created = app.create_window(overlay_window("main"));
    ASSERT_TRUE(created.ok());
    auto window = created.value();
    auto* native = dynamic_cast<shell::gtk::WebWindow*>(window.get());
    // The far edges below are computed from 1000 by 700, so the window must have that size first.
    // A logical size equals the physical one only at a scale factor of 1, which this comparison
    // relies on.
    ASSERT_TRUE(wait_until([&] { return window->inner_size().value_or(shell::PhysicalSize{}) ==
                                        shell::PhysicalSize{1000, 700}; }));
    constexpr int kEdge = shell::gtk::kResizeEdgeBand;
    constexpr int kCorner = shell::gtk::kResizeCornerBand;
    struct Expected {
      const char* band;
      GdkRectangle area;  // in the window
    };
    // Edges run the full length and the corner squares overlap their ends. The south-east corner
    // starts one corner width before 1000 and 700 and so ends exactly at the window's corner.
    const Expected expected[] = {
        {"n-resize", {0, 0, 1000, kEdge}},
        {"s-resize", {0, 700 - kEdge, 1000, kEdge}},
        {"w-resize", {0, 0, kEdge, 700}},
        {"e-resize", {1000 - kEdge, 0, kEdge, 700}},
        {"nw-resize", {0, 0, kCorner, kCorner}},
        {"ne-resize", {1000 - kCorner, 0, kCorner, kCorner}},
        {"sw-resize", {0, 700 - kCorner, kCorner, kCorner}},
        {"se-resize", {1000 - kCorner, 700 - kCorner, kCorner, kCorner}},
    };
    // The window's size can be right before its children have been laid out again; the pause lets
    // their allocations settle.
    std::this_thread::sleep_for(300ms);
    on_main_thread(app, [&] {
      std::map<std::string, std::vector<GtkWidget*>> widgets;
      GtkWidget* toplevel = GTK_WIDGET(native->gtk_window());
      collect_named(toplevel, widgets);
      for (const auto& band : expected) {
        SCOPED_TRACE(band.band);
        ASSERT_EQ(widgets[band.band].size(), 1u);
        GtkWidget* widget = widgets[band.band].front();
        EXPECT_TRUE(gtk_widget_get_visible(widget));
        GtkAllocation allocation{};
        gtk_widget_get_allocation(widget, &allocation);
        int x = -1;
        int y = -1;
        // An allocation's own x and y need not be relative to the toplevel, so the band's origin
        // is translated into the window's coordinates. The call fails if the two widgets share no
        // realized ancestor.
        ASSERT_TRUE(gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y));
        // Compared as one list, so a failure prints all four numbers together.
        EXPECT_EQ((std::vector<int>{x, y, allocation.width, allocation.height}),
                  (std::vector<int>{band.area.x, band.area.y, band.area.width, band.area.height}));
        GdkWindow* surface = gtk_widget_get_window(widget);
        ASSERT_NE(surface, nullptr);
        EXPECT_NE(gdk_window_get_cursor(surface), nullptr) << "a band without its resize cursor";
      }
      // The buttons stay where they were, clear of the bands.
      ASSERT_EQ(widgets["close"].size(), 1u);
      int x = -1;
      int y = -1;
      ASSERT_TRUE(gtk_widget_translate_coordinates(widgets["close"].front(), toplevel, 0, 0, &x, &y));
      // The button's left edge is at the x the description gave, 18; its top edge is at 14, not at
      // the 39 given as y.
      EXPECT_EQ(x, 18);
      EXPECT_EQ(y, 14);
    });
  });
}

TEST(ShellWindows, WindowsWithoutASizeOpenAtTheDefaultSize) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [](shell::gtk::ShellApp& app) {
    WindowDescription description = blank_window("main");
    // Takes away the size blank_window sets, leaving the choice to the shell.
    description.inner_size.reset();
    auto created = app.create_window(std::move(description));
    ASSERT_TRUE(created.ok());
    auto window = created.value();
    // Uses the shell's own constants, so a new default size needs no change here.
    const shell::PhysicalSize expected{shell::gtk::kDefaultInnerWidth, shell::gtk::kDefaultInnerHeight};
    EXPECT_TRUE(wait_until([&] { return window->inner_size().value_or(shell::PhysicalSize{}) == expected; }))
        << window->inner_size().value_or(shell::PhysicalSize{}).width << "x"
        << window->inner_size().value_or(shell::PhysicalSize{}).height;
  });
}

}  // namespace
}  // namespace zelvo::testing
