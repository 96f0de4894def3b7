/*
 * Checks that window states survive a trip through a JSON file and that a remembered window is put
 * back where the displays allow it. The file tests use a fixture with a scratch folder: they write
 * or plant a file, read it back through a label filter, and look for stray temporaries beside it.
 * Bad content must read as nothing remembered, and a failed write must leave what was there
 * before. The later tests need no file: they feed tables of positions, sizes and displays to the
 * geometry functions and compare the results.
 */
#include "shell/window/window_state_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace zelvo::shell {
namespace {

namespace fs = std::filesystem;
using zelvo::testing::ScratchFolder;

// The label filter handed to reads and parses. Tests that want every label pass nullptr in its
// place.
bool only_main(std::string_view label) { return label == "main"; }

// The negative x checks that a sign survives storage, and `maximized` differs from the other two
// flags, so mixing it up with either of them would show.
WindowState sample_state() {
  WindowState state;
  state.size = {1280, 800};
  state.position = LogicalPosition{-40, 120};
  state.maximized = true;
  state.full_screen = false;
  state.decorated = false;
  return state;
}

// GoogleTest builds a new fixture for each test, so no test sees files that another one left.
class WindowStateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body. With an empty folder path, `file_` would become a
    // relative path and the tests would write into the working directory.
    ASSERT_FALSE(folder_.path().empty());
    // Only names the path. Its parent folder does not exist yet, so the first write has to create
    // it or the test must do so itself.
    file_ = folder_ / "br.example" / ".window-state.json";
  }

  // Plants raw text as the state file. An ofstream does not create folders, hence the first step;
  // the temporary stream closes at the end of its statement, so the text is on file before a
  // reader opens it.
  void put(const std::string& text) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }
  // Returns the exact bytes, or an empty string when the file cannot be opened.
  std::string contents() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every file in the state folder except the state file itself.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> found;
    // The iterator throws if the parent folder is missing, so call this only once something has
    // created it. The order of the entries is unspecified; a caller that compares lists must sort
    // them.
    for (const auto& entry : fs::directory_iterator(file_.parent_path()))
      if (entry.path() != file_) found.push_back(entry.path());
    return found;
  }

  ScratchFolder folder_{"window-state-test"};
  fs::path file_;
};

TEST_F(WindowStateFileTest, RoundTripKeepsEveryField) {
  WindowStates states{{"main", sample_state()}};
  WindowState unplaced;
  // Fractions that a double holds exactly, so equality can be demanded after the trip through
  // text; the position stays unset and must come back unset, not as (0, 0).
  unplaced.size = {800.5, 600.25};
  states.emplace("main-unplaced", unplaced);

  ASSERT_TRUE(write_window_state_file(file_, states).ok());
  EXPECT_EQ(read_window_state_file(file_, nullptr), states);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(WindowStateFileTest, MissingFileAndFolderReadAsEmpty) {
  EXPECT_TRUE(read_window_state_file(file_, only_main).empty());
}

TEST_F(WindowStateFileTest, WriteReplacesAnEarlierFile) {
  ASSERT_TRUE(write_window_state_file(file_, {{"main", sample_state()}}).ok());
  WindowState later = sample_state();
  later.maximized = false;
  later.size = {640, 480};
  ASSERT_TRUE(write_window_state_file(file_, {{"main", later}}).ok());
  EXPECT_EQ(read_window_state_file(file_, only_main), (WindowStates{{"main", later}}));
}

// Files that must all read as "nothing remembered" for `main`.
TEST_F(WindowStateFileTest, UnusableFilesReadAsEmpty) {
  // Half of a really serialized text, so the truncated case follows the format if that changes.
  const std::string valid = serialize_window_states({{"main", sample_state()}});
  // Rows with a full set of fields get a single one wrong, so each checks one rule. The binary row
  // gives its length of 10 because a plain C string would end at the first zero byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty file", ""},
      {"blanks only", " \n\t"},
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"not JSON", "main: 1280x800"},
      {"array at the top", "[{\"main\": {}}]"},
      {"string at the top", "\"main\""},
      {"null at the top", "null"},
      {"entry is a number", R"({"main": 3})"},
      {"entry is empty", R"({"main": {}})"},
      {"width is a string",
       R"({"main": {"width": "1280", "height": 800, "maximized": false, "fullscreen": false, "decorated": true}})"},
      {"height missing", R"({"main": {"width": 1280, "maximized": false, "fullscreen": false, "decorated": true}})"},
      {"zero width", R"({"main": {"width": 0, "height": 800, "maximized": false, "fullscreen": false, "decorated": true}})"},
      {"negative height",
       R"({"main": {"width": 10, "height": -8, "maximized": false, "fullscreen": false, "decorated": true}})"},
      {"maximized is a number",
       R"({"main": {"width": 10, "height": 8, "maximized": 1, "fullscreen": false, "decorated": true}})"},
      {"decorated is null",
       R"({"main": {"width": 10, "height": 8, "maximized": false, "fullscreen": false, "decorated": null}})"},
      {"x without y",
       R"({"main": {"width": 10, "height": 8, "x": 5, "maximized": false, "fullscreen": false, "decorated": true}})"},
      {"y is a string",
       R"({"main": {"width": 10, "height": 8, "x": 5, "y": "7", "maximized": false, "fullscreen": false, "decorated": true}})"},
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
  };
  for (const auto& [name, text] : cases) {
    put(text);
    // Each text goes through the file and straight through the parser, so both ways in must agree.
    EXPECT_TRUE(read_window_state_file(file_, only_main).empty()) << name;
    EXPECT_TRUE(parse_window_states(text, only_main).empty()) << name;
  }
}

TEST_F(WindowStateFileTest, ADamagedEntryDoesNotCostTheOthers) {
  const std::string text = R"({
    "broken": {"width": "wide"},
    "main": {"width": 900, "height": 700, "x": 10, "y": 20,
             "maximized": false, "fullscreen": true, "decorated": true}
  })";
  // No filter here: "broken" has to be dropped for its content, not for its label.
  WindowStates states = parse_window_states(text, nullptr);
  // Stops the test before `at` could throw on a missing "main".
  ASSERT_EQ(states.size(), 1u);
  const WindowState& main = states.at("main");
  EXPECT_EQ(main.size, (LogicalSize{900, 700}));
  EXPECT_EQ(main.position, (LogicalPosition{10, 20}));
  EXPECT_TRUE(main.full_screen);
}

TEST_F(WindowStateFileTest, LabelsThatTheFilterRefusesAreIgnored) {
  WindowStates written{{"main", sample_state()}, {"backoffice", sample_state()}, {"popup-1", sample_state()}};
  // All three states are handed to the write; the filter belongs to the read alone.
  ASSERT_TRUE(write_window_state_file(file_, written).ok());
  WindowStates read = read_window_state_file(file_, only_main);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read.begin()->first, "main");
  // Label comparison is whole and byte for byte.
  EXPECT_TRUE(parse_window_states(R"({"Main": {"width": 1, "height": 1, "maximized": false,
      "fullscreen": false, "decorated": true}})", only_main).empty());
}

TEST_F(WindowStateFileTest, FailedTemporaryWriteLeavesTheOldFileIntact) {
  ASSERT_TRUE(write_window_state_file(file_, {{"main", sample_state()}}).ok());
  const std::string before = contents();

  // A file-size limit smaller than the new text makes write() fail part way,
  // as a full disk would. The limit is raised again before asserting.
  WindowStates bigger;
  // Fifty entries make a text far longer than the 64 bytes allowed below, so the write cannot
  // finish.
  for (int i = 0; i < 50; ++i) bigger.emplace("window-" + std::to_string(i), sample_state());
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets write() return an error that the code
  // under test can report.
  auto* previous_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
  // without privileges.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Nothing may assert between here and the two restoring calls: a failed ASSERT returns at once
  // and would leave the 64-byte limit in force for the tests that follow.
  Status status = write_window_state_file(file_, bigger);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous_handler);

  ASSERT_FALSE(status.ok());
  // Tells a failure while writing the temporary from one while renaming it, which says "cannot
  // replace".
  EXPECT_NE(status.error().message.find("cannot write"), std::string::npos) << status.error().message;
  EXPECT_EQ(contents(), before);
  EXPECT_TRUE(leftovers().empty());
}

// A process killed between creating its temporary file and renaming it
// leaves that file behind; the next write clears it, but nothing else.
TEST_F(WindowStateFileTest, WriteRemovesTemporariesOfAKilledWrite) {
  fs::create_directories(file_.parent_path());
  // A temporary is the file's name, a dot and exactly six letters or digits.
  const std::vector<std::string> stale = {".window-state.json.Syw62i", ".window-state.json.000000"};
  // Each name misses that pattern in one way: three, five or seven characters at the end, another
  // file's name in front, or a hyphen among the six.
  const std::vector<std::string> kept = {".window-state.json.bak", ".window-state.json.abc12",
                                         ".window-state.json.abc1234", "other.json.Syw62i",
                                         ".window-state.json.ab-12c"};
  for (const auto& name : stale) std::ofstream(file_.parent_path() / name) << "{\"main\":";
  for (const auto& name : kept) std::ofstream(file_.parent_path() / name) << "keep";

  ASSERT_TRUE(write_window_state_file(file_, {{"main", sample_state()}}).ok());

  std::vector<std::string> left;
  for (const auto& path : leftovers()) left.push_back(path.filename().string());
  // Directory order is unspecified, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(read_window_state_file(file_, only_main), (WindowStates{{"main", sample_state()}}));
}

TEST_F(WindowStateFileTest, FailedRenameRemovesTheTemporaryFile) {
  // A folder in the file's place cannot be replaced by a file.
  fs::create_directories(file_ / "occupied");
  // The temporary can be written beside the folder, so the failure comes at the rename.
  // `leftovers` skips `file_` itself, so an empty list means that the temporary is gone.
  Status status = write_window_state_file(file_, {{"main", sample_state()}});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("cannot replace"), std::string::npos) << status.error().message;
  EXPECT_TRUE(fs::is_directory(file_ / "occupied"));
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace zelvo::shell

namespace zelvo::shell {
namespace {

TEST(LiesOnADisplayTest, NeedsAGrabbableOverlapWithAPresentDisplay) {
  // Side by side, the second starting at x = 1920 and ending at y = 1024, which is why a window at
  // y = 1050 below it is on neither.
  const std::vector<DisplayArea> two_displays = {
      {{0, 0}, {1920, 1080}},
      {{1920, 0}, {1280, 1024}},
  };
  struct Case {
    const char* name;
    LogicalPosition position;
    LogicalSize size;
    bool expected;
  };
  // The overlap must be 48 by 48, or the whole window where that is smaller. At x = -753 a window
  // 800 wide ends at 47, one short; at (-752, -552) its corner reaches (48, 48). The 20-pixel
  // window at x = -10 shows 10 of its 20 columns and fails.
  const std::vector<Case> cases = {
      {"inside the first", {100, 100}, {800, 600}, true},
      {"inside the second", {2000, 50}, {800, 600}, true},
      {"straddling both", {1500, 100}, {800, 600}, true},
      {"below the shorter second display", {2500, 1050}, {400, 300}, false},
      {"left of everything", {-900, 100}, {800, 600}, false},
      {"right of everything", {3200, 0}, {800, 600}, false},
      {"only a 47-pixel strip visible", {-753, 100}, {800, 600}, false},
      {"a 48-pixel square visible", {-752, -552}, {800, 600}, true},
      {"a window smaller than the square, wholly inside", {10, 10}, {20, 20}, true},
      {"a window smaller than the square, half outside", {-10, 10}, {20, 20}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lies_on_a_display(c.position, c.size, two_displays), c.expected) << c.name;
  }
  EXPECT_FALSE(lies_on_a_display({0, 0}, {800, 600}, {})) << "no display at all";
}

TEST(WithNormalGeometryTest, TakesTheSizeAndOnlyAPositionThatTheSessionTold) {
  WindowState placed = sample_state();  // at (-40, 120), maximized, undecorated
  WindowState unplaced = sample_state();
  // Makes a window whose position was never known, to set against one that has a position to keep.
  unplaced.position.reset();
  struct Case {
    const char* name;
    WindowState remembered;
    NormalGeometry seen;
    std::optional<LogicalPosition> expected_position;
  };
  // Every row sees the size 1100 by 700, which is why the loop can check the size against a
  // constant.
  const std::vector<Case> cases = {
      {"a known position replaces the remembered one", placed, {{1100, 700}, LogicalPosition{30, 40}},
       LogicalPosition{30, 40}},
      {"an unknown position keeps the last known one", placed, {{1100, 700}, std::nullopt},
       LogicalPosition{-40, 120}},
      {"an unknown position of a window never placed stays unknown", unplaced, {{1100, 700}, std::nullopt},
       std::nullopt},
      {"a first known position is taken", unplaced, {{1100, 700}, LogicalPosition{0, 0}}, LogicalPosition{0, 0}},
  };
  for (const auto& c : cases) {
    WindowState got = with_normal_geometry(c.remembered, c.seen);
    EXPECT_EQ(got.size, (LogicalSize{1100, 700})) << c.name;
    EXPECT_EQ(got.position, c.expected_position) << c.name;
    // The flags are not the geometry's business.
    EXPECT_EQ(got.maximized, c.remembered.maximized) << c.name;
    EXPECT_EQ(got.full_screen, c.remembered.full_screen) << c.name;
    EXPECT_EQ(got.decorated, c.remembered.decorated) << c.name;
  }
}

TEST(PlaceRememberedWindowTest, AppliesWhatTheSessionAndTheDisplaysAllow) {
  const std::vector<DisplayArea> full_hd = {{{0, 0}, {1920, 1080}}};
  // The second display starts at x = 1366, so a position of (1400, 10) lies on it.
  const std::vector<DisplayArea> laptop_and_portrait = {
      {{0, 0}, {1366, 768}},
      {{1366, 0}, {1080, 1920}},
  };
  // Leaves the flags at their defaults, as the expected placement holds only a size and a
  // position.
  auto state = [](LogicalSize size, std::optional<LogicalPosition> position) {
    WindowState s;
    s.size = size;
    s.position = position;
    return s;
  };
  struct Case {
    const char* name;
    WindowState state;
    WindowPositions positions;
    std::vector<DisplayArea> displays;
    Placement expected;
  };
  // A size is kept if one display can hold it whole: 1000 by 1500 fits the portrait one, though
  // not the laptop's. Otherwise each dimension is cut to the largest display: 1400 by 2000 becomes
  // 1080 by 1920, while 1200 by 1300 on full HD loses only height and becomes 1200 by 1080. A
  // position is dropped when positions are Unknown or when it lies on no display, as x = 2500 does
  // on a screen 1920 wide.
  const std::vector<Case> cases = {
      {"X11: size and position on a present display", state({1100, 700}, LogicalPosition{150, 120}),
       WindowPositions::Known, full_hd, {{1100, 700}, LogicalPosition{150, 120}}},
      {"X11: a file written on Wayland has no position", state({1100, 700}, std::nullopt), WindowPositions::Known,
       full_hd, {{1100, 700}, std::nullopt}},
      {"X11: a position on a display that is gone is left out", state({1100, 700}, LogicalPosition{2500, 100}),
       WindowPositions::Known, full_hd, {{1100, 700}, std::nullopt}},
      {"Wayland: a stored position is never applied", state({1100, 700}, LogicalPosition{150, 120}),
       WindowPositions::Unknown, full_hd, {{1100, 700}, std::nullopt}},
      {"Wayland: no position, the size alone", state({1280, 800}, std::nullopt), WindowPositions::Unknown, full_hd,
       {{1280, 800}, std::nullopt}},
      {"a size from a bigger screen shrinks to the display", state({2560, 1400}, LogicalPosition{0, 0}),
       WindowPositions::Known, full_hd, {{1920, 1080}, LogicalPosition{0, 0}}},
      {"only the dimension that is too large shrinks", state({1200, 1300}, std::nullopt), WindowPositions::Unknown,
       full_hd, {{1200, 1080}, std::nullopt}},
      {"a size that fits one of the displays stays", state({1000, 1500}, std::nullopt), WindowPositions::Unknown,
       laptop_and_portrait, {{1000, 1500}, std::nullopt}},
      {"a size that fits none shrinks to the largest display", state({1400, 2000}, LogicalPosition{1400, 10}),
       WindowPositions::Known, laptop_and_portrait, {{1080, 1920}, LogicalPosition{1400, 10}}},
      {"without a display the state is taken as it is", state({1100, 700}, LogicalPosition{150, 120}),
       WindowPositions::Unknown, {}, {{1100, 700}, std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_remembered_window(c.state, c.positions, c.displays), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zelvo::shell
