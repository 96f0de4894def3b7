/*
 * Drives WindowStateStore with real GTK windows under a window manager and compares three views of
 * a window's state: what GTK reports, what the store remembers, and what the file holds. Restoring
 * runs from the file through load and apply, with apply called before the window is first shown;
 * recording runs from track through the main loop to save, or to a write the store makes by
 * itself. Window changes arrive asynchronously, so the tests wait with spin_until before they
 * compare. Each test has its own scratch folder, while the window manager is shared by the suite.
 */
#include "shell/gtk/window/window_state_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "peer_process.h"
#include "test_session.h"

namespace zelvo::shell::gtk {
namespace {

using namespace zelvo::testing;

// Runs wmctrl -m, which succeeds only when a window manager answers. If wmctrl cannot be started,
// that counts as no window manager too.
bool window_manager_answers() {
  int status = 0;
  gchar* argv[] = {const_cast<gchar*>("wmctrl"), const_cast<gchar*>("-m"), nullptr};
  if (!g_spawn_sync(nullptr, argv, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                        G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, nullptr, nullptr, &status, nullptr)) {
    return false;
  }
  // The status is a wait status and not an exit code, so it is decoded, and a wmctrl ended by a
  // signal counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether `condition` comes true within 5 s and then stays true for `span`.
bool holds_for(std::chrono::milliseconds span, const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  std::optional<std::chrono::steady_clock::time_point> since;
  // The predicate ends the wait in two ways: the condition has held for the span, or it is false
  // past the 5 s deadline. In the second case `since` has just been reset, so the has_value()
  // check after the wait tells them apart. With a span of 300 ms, a condition true at 1.0 s, false
  // at 1.2 s and true again from 1.5 s succeeds at about 1.8 s. The deadline is not looked at
  // while the condition is true, so a run that starts at 4.9 s may still finish; hence the longer
  // 10 s limit outside.
  return spin_until(
      [&] {
        auto now = std::chrono::steady_clock::now();
        if (!condition()) {
          since.reset();
          return now >= deadline;
        }
        if (!since) since = now;
        return now - *since >= span;
      },
      10s) && since.has_value();
}

bool only_main(std::string_view label) { return label == "main"; }

// GTK itself holds the reference to a toplevel window, so a window is ended with
// gtk_widget_destroy and not by dropping a reference. Owning it this way also destroys it when a
// failed ASSERT leaves the test early.
struct WindowDeleter {
  void operator()(GtkWidget* window) const { gtk_widget_destroy(window); }
};
using WindowPtr = std::unique_ptr<GtkWidget, WindowDeleter>;

// Maximize and the window manager's placement only happen with a window
// manager, so the suite brings openbox up unless one is already running.
class WindowStateStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test_session().has_display || window_manager_answers()) return;
    window_manager_ = new PeerProcess({"/usr/bin/openbox", "--sm-disable"});
    // The result is not checked here; SetUp asks again and fails each test if no window manager
    // came up.
    spin_until(window_manager_answers, 5s);
    // openbox announces itself before it has finished starting; a window
    // mapped in that moment is placed without regard to its requested place.
    spin_until([] { return false; }, 500ms);
  }
  // Ends only a window manager that this suite started: with one already running the pointer
  // stayed null, and deleting null does nothing.
  static void TearDownTestSuite() {
    delete window_manager_;
    window_manager_ = nullptr;
  }
  void SetUp() override {
    if (!test_session().has_display) GTEST_SKIP() << "needs a display";
    ASSERT_TRUE(window_manager_answers()) << "no window manager";
    // Nothing here creates the br.example folder, so the first write of the file has to.
    file_ = folder_.path() / "br.example" / ".window-state.json";
  }

  // The 400 x 300 default is the known starting size that several tests compare with, to show that
  // a stored or full-screen size did not take its place.
  static WindowPtr new_window() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    return WindowPtr(window);
  }

  // GTK's mapped flag alone is not enough: the native window must exist, which it does not before
  // the widget is realized, and be viewable.
  static bool shown(GtkWidget* window) {
    GdkWindow* native = gtk_widget_get_window(window);
    return gtk_widget_get_mapped(window) && native && gdk_window_is_viewable(native);
  }

  static std::pair<int, int> size_of(GtkWidget* window) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    return {width, height};
  }
  static std::pair<int, int> position_of(GtkWidget* window) {
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    return {x, y};
  }

  void write_states(const WindowStates& states) { ASSERT_TRUE(write_window_state_file(file_, states).ok()); }

  // Static because the suite-wide set-up and tear-down have no fixture object; the two members
  // below are new for each test.
  static inline PeerProcess* window_manager_ = nullptr;
  ScratchFolder folder_;
  std::filesystem::path file_;
};

// Sets only the normal geometry; the maximized, full-screen and decorated flags keep the defaults
// of WindowState.
WindowState placed(double x, double y, double width, double height) {
  WindowState state;
  state.size = {width, height};
  state.position = LogicalPosition{x, y};
  return state;
}

TEST_F(WindowStateStoreTest, AppliesSizeAndPositionBeforeTheFirstShow) {
  write_states({{"main", placed(130, 90, 520, 330)}});
  WindowStateStore store(file_, only_main);
  store.load();
  auto window = new_window();
  store.apply(GTK_WINDOW(window.get()), "main");
  gtk_widget_show(window.get());
  ASSERT_TRUE(spin_until([&] { return shown(window.get()); }));
  // The window manager takes the window over after it is mapped (reparenting
  // it into a frame); only a position that then holds still counts.
  EXPECT_TRUE(holds_for(300ms, [&] { return position_of(window.get()) == std::pair{130, 90}; }))
      << position_of(window.get()).first << "," << position_of(window.get()).second;
  EXPECT_EQ(size_of(window.get()), (std::pair{520, 330}));
  EXPECT_EQ(position_of(window.get()), (std::pair{130, 90}));
  EXPECT_TRUE(gtk_window_get_decorated(GTK_WINDOW(window.get())));
}

TEST_F(WindowStateStoreTest, AppliesMaximizedAndKeepsTheNormalSizeForLater) {
  WindowState state = placed(60, 40, 480, 320);
  state.maximized = true;
  write_states({{"main", state}});
  WindowStateStore store(file_, only_main);
  store.load();
  auto window = new_window();
  store.apply(GTK_WINDOW(window.get()), "main");
  gtk_widget_show(window.get());
  ASSERT_TRUE(spin_until([&] { return shown(window.get()) && gtk_window_is_maximized(GTK_WINDOW(window.get())); }));
  // The maximized flag and the new size can arrive separately. Only once the window has really
  // grown past 480 does the return to 480 x 320 below prove that the normal size was kept.
  EXPECT_TRUE(spin_until([&] { return size_of(window.get()).first > 480; })) << "the maximized size never came";

  gtk_window_unmaximize(GTK_WINDOW(window.get()));
  ASSERT_TRUE(spin_until([&] { return !gtk_window_is_maximized(GTK_WINDOW(window.get())); }));
  EXPECT_TRUE(spin_until([&] { return size_of(window.get()) == std::pair{480, 320}; }))
      << size_of(window.get()).first << "x" << size_of(window.get()).second;
}

TEST_F(WindowStateStoreTest, FullScreenIsRememberedAsTheUserChoseItNotAsTheWindowIs) {
  WindowStateStore store(file_, only_main);
  auto window = new_window();
  gtk_window_move(GTK_WINDOW(window.get()), 70, 50);
  store.track(GTK_WINDOW(window.get()), "main");
  gtk_widget_show(window.get());
  // Waits for the store to have an entry as well, because remembered("main") and the file are read
  // from here on.
  ASSERT_TRUE(spin_until([&] { return shown(window.get()) && store.remembered("main").has_value(); }));
  auto full_screen = [&] {
    GdkWindow* native = gtk_widget_get_window(window.get());
    return native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  };
  // Every check goes through the file: save, then read back. at() throws if the entry is missing,
  // so a lost entry fails the test too.
  auto saved = [&] {
    store.save();
    return read_window_state_file(file_, only_main).at("main");
  };

  // Full screen that nobody chose (a page's element, say) is not remembered,
  // and its geometry does not replace the normal one.
  gtk_window_fullscreen(GTK_WINDOW(window.get()));
  ASSERT_TRUE(spin_until([&] { return full_screen() && size_of(window.get()).first > 400; }));
  // A predicate that is never true makes this a plain wait with the main loop running, so late
  // size and state events reach the store before the check that they changed nothing.
  spin_until([] { return false; }, 400ms);
  EXPECT_FALSE(saved().full_screen);
  EXPECT_EQ(saved().size, (LogicalSize{400, 300}));

  // The user's choice is, whatever the window is at the moment.
  store.remember_full_screen("main", true);
  EXPECT_TRUE(store.remembered("main")->full_screen);
  EXPECT_TRUE(saved().full_screen);
  EXPECT_EQ(saved().size, (LogicalSize{400, 300}));
  gtk_window_unfullscreen(GTK_WINDOW(window.get()));
  ASSERT_TRUE(spin_until([&] { return !full_screen(); }));
  spin_until([] { return false; }, 400ms);
  // The window has left full screen, but the remembered choice changes only through
  // remember_full_screen.
  EXPECT_TRUE(saved().full_screen) << "leaving full screen is the user's to report";
  store.remember_full_screen("main", false);
  EXPECT_FALSE(saved().full_screen);

  // Other labels are not remembered at all.
  store.remember_full_screen("backoffice", true);
  EXPECT_FALSE(store.remembered("backoffice").has_value());
}

TEST_F(WindowStateStoreTest, APositionOnNoPresentDisplayIsNotApplied) {
  // Far outside any ordinary display layout, while the size is usable: the two are judged apart,
  // and only the position is to be dropped.
  write_states({{"main", placed(40000, 30000, 500, 300)}});
  WindowStateStore store(file_, only_main);
  store.load();
  auto window = new_window();
  gtk_window_move(GTK_WINDOW(window.get()), 20, 30);  // where the window is created
  store.apply(GTK_WINDOW(window.get()), "main");
  gtk_widget_show(window.get());
  // Seeing 500 x 300 proves that the stored state was applied, so the unchanged position below is
  // not just the result of an apply that did nothing.
  ASSERT_TRUE(spin_until([&] { return shown(window.get()) && size_of(window.get()) == std::pair{500, 300}; }));
  EXPECT_TRUE(holds_for(300ms, [&] { return position_of(window.get()) == std::pair{20, 30}; }))
      << position_of(window.get()).first << "," << position_of(window.get()).second;
}

TEST_F(WindowStateStoreTest, OtherLabelsAreNeitherRestoredNorSaved) {
  write_states({{"main", placed(10, 10, 300, 200)}, {"backoffice", placed(10, 10, 300, 200)}});
  WindowStateStore store(file_, only_main);
  store.load();
  EXPECT_FALSE(store.remembered("backoffice").has_value());
  auto window = new_window();
  store.apply(GTK_WINDOW(window.get()), "backoffice");
  store.track(GTK_WINDOW(window.get()), "backoffice");
  gtk_widget_show(window.get());
  ASSERT_TRUE(spin_until([&] { return shown(window.get()); }));
  // Still the default of new_window, not the 300 x 200 that the file held for this label.
  EXPECT_EQ(size_of(window.get()), (std::pair{400, 300}));
  store.save();
  // Read without the only_main filter, so that the filter cannot be what hides a "backoffice"
  // entry. "main" must still be there although no window of that label was opened: save keeps what
  // load read.
  auto saved = read_window_state_file(file_, nullptr);
  EXPECT_EQ(saved.count("backoffice"), 0u);
  EXPECT_EQ(saved.count("main"), 1u);
}

TEST_F(WindowStateStoreTest, TracksMovesResizesAndMaximizeThenSavesTheNormalGeometry) {
  WindowStateStore store(file_, only_main);
  store.load();  // no file yet
  auto window = new_window();
  // Nothing is remembered yet, so this goes through the path of a first start, before tracking
  // begins.
  store.apply(GTK_WINDOW(window.get()), "main");
  store.track(GTK_WINDOW(window.get()), "main");
  gtk_widget_show(window.get());
  ASSERT_TRUE(spin_until([&] { return shown(window.get()); }));

  gtk_window_move(GTK_WINDOW(window.get()), 210, 160);
  gtk_window_resize(GTK_WINDOW(window.get()), 610, 410);
  // Size and position must match at the same moment; either may arrive first, and intermediate
  // states are passed over.
  ASSERT_TRUE(spin_until([&] {
    auto state = store.remembered("main");
    return state && state->size == LogicalSize{610, 410} && state->position == LogicalPosition{210, 160};
  })) << "moves and resizes were not followed";

  // Asked by the application, as the window's own controls ask: a maximize
  // nobody asked for right after the map is the desktop's placement.
  note_maximize_asked(GTK_WINDOW(window.get()));
  gtk_window_maximize(GTK_WINDOW(window.get()));
  ASSERT_TRUE(spin_until([&] {
    auto state = store.remembered("main");
    return state && state->maximized;
  }));
  // Let the maximized geometry arrive too: it must not replace the normal one.
  spin_until([] { return false; }, 300ms);

  // Hidden windows keep what was remembered while they were shown.
  gtk_widget_hide(window.get());
  store.save();
  auto saved = read_window_state_file(file_, only_main);
  ASSERT_EQ(saved.count("main"), 1u);
  const WindowState& state = saved.at("main");
  EXPECT_TRUE(state.maximized);
  EXPECT_FALSE(state.full_screen);
  EXPECT_TRUE(state.decorated);
  EXPECT_EQ(state.size, (LogicalSize{610, 410}));
  EXPECT_EQ(state.position, (LogicalPosition{210, 160}));
}

// The store outlives the window it tracks: the inner scope destroys the window, the short wait
// lets the main loop handle what is still pending, and the save must then write the remembered
// state without the window.
TEST_F(WindowStateStoreTest, AWindowDestroyedBeforeSaveIsNoProblem) {
  WindowStateStore store(file_, only_main);
  {
    auto window = new_window();
    store.track(GTK_WINDOW(window.get()), "main");
    gtk_widget_show(window.get());
    ASSERT_TRUE(spin_until([&] { return store.remembered("main").has_value(); }));
  }
  spin_until([] { return false; }, 50ms);
  store.save();
  EXPECT_EQ(read_window_state_file(file_, only_main).count("main"), 1u);
}

TEST_F(WindowStateStoreTest, WritesTheFileAfterAChangeWithoutWaitingForTheExit) {
  WindowStateStore store(file_, only_main);
  store.load();
  auto window = new_window();
  store.apply(GTK_WINDOW(window.get()), "main");
  store.track(GTK_WINDOW(window.get()), "main");
  gtk_widget_show(window.get());
  ASSERT_TRUE(spin_until([&] { return shown(window.get()); }));

  // No save(): the file follows the window by itself.
  gtk_window_resize(GTK_WINDOW(window.get()), 530, 370);
  // The file may not exist or hold no "main" yet while this is polled, so the count is checked
  // before at(), which would throw.
  auto on_file = [&](LogicalSize size) {
    auto saved = read_window_state_file(file_, only_main);
    return saved.count("main") == 1 && saved.at("main").size == size;
  };
  ASSERT_TRUE(spin_until([&] { return on_file({530, 370}); }, 3s)) << "the file did not follow a resize";

  // A second change soon after is written too, but not before a second has
  // passed since the first write.
  const auto first_write = std::chrono::steady_clock::now();
  gtk_window_resize(GTK_WINDOW(window.get()), 560, 390);
  ASSERT_TRUE(spin_until([&] { return on_file({560, 390}); }, 3s)) << "the file did not follow a second resize";
  EXPECT_GE(std::chrono::steady_clock::now() - first_write, 700ms)
      << "two writes of the file came less than a second apart";
}

}  // namespace
}  // namespace zelvo::shell::gtk
