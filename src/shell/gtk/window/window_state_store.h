#pragma once

// Remembers the geometry of chosen windows across runs: reads the
// window-state file at start, applies a window's remembered state before it
// is first shown, follows its moves, resizes and state changes while the
// application runs, and writes the file after each change (at most once a
// second, so that a crash loses at most the last second) and at exit.

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/glib/source.h"
#include "shell/window/window_state_file.h"
#include "shell/window/write_throttle.h"

namespace zelvo::shell::gtk {

// The application itself asks for the window's next maximize (the user's
// double click, a remembered or copied state). A maximize that comes while
// the window is put on screen, unasked, is the desktop's placement (GNOME
// maximizes a window that maps larger than most of the work area) and is not
// remembered as the user's.
void note_maximize_asked(GtkWindow* window);

class WindowStateStore {
 public:
  // Only windows whose label passes `filter` are restored and remembered.
  WindowStateStore(std::filesystem::path file, std::function<bool(std::string_view)> filter);
  ~WindowStateStore();
  WindowStateStore(const WindowStateStore&) = delete;
  WindowStateStore& operator=(const WindowStateStore&) = delete;

  // Reads the file; a missing or unusable file leaves nothing remembered.
  void load();

  // Gives the window its remembered size (no larger than the largest
  // display), maximized, full-screen and decoration state, and its position
  // where the session lets windows be placed and that position lies on a
  // display that is present. Call before the window is first shown.
  void apply(GtkWindow* window, const std::string& label);

  // Follows the window until it is destroyed or the store goes away.
  void track(GtkWindow* window, const std::string& label);

  // Takes the current state of every tracked window that is still shown and
  // writes the file. A failed write is dropped: losing the placement must not
  // disturb the exit.
  void save();

  // The user's full-screen choice for the window, which is what is
  // remembered as its full screen: a page element's full screen is not.
  void remember_full_screen(std::string_view label, bool full_screen);

  // What is remembered for the label right now.
  std::optional<WindowState> remembered(std::string_view label) const;

  const std::filesystem::path& file() const { return file_; }

  struct Tracked;

  // A remembered state changed: the file follows when the pace allows.
  void state_changed();

 private:
  bool accepts(std::string_view label) const { return !filter_ || filter_(label); }
  void write_if_changed();

  std::filesystem::path file_;
  std::function<bool(std::string_view)> filter_;
  WindowStates states_;
  std::vector<std::unique_ptr<Tracked>> tracked_;
  WriteThrottle write_pace_{std::chrono::seconds(1)};
  OneShotTimer write_timer_;
};

}  // namespace zelvo::shell::gtk
