#pragma once

// The remembered geometry of windows, by label, and the file that keeps it
// between runs. Reading never fails: a file that is missing, empty, damaged
// or of the wrong shape reads as "nothing remembered", so a bad file can only
// cost the user their window placement, never the start of the application.
// Writing replaces the file atomically, so a crash during a write leaves the
// previous file in place.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/geometry.h"

namespace zelvo::shell {

// Everything remembered about one window except whether it was visible. The
// size is the un-maximized size, so that a window restored as maximized
// still has a sensible size once the user un-maximizes it.
struct WindowState {
  LogicalSize size;
  std::optional<LogicalPosition> position;
  bool maximized = false;
  bool full_screen = false;
  bool decorated = true;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;
using LabelFilter = std::function<bool(std::string_view label)>;

// Parses the file's JSON text. Entries whose label the filter refuses, and
// entries that lack a field or hold one of the wrong type, are left out; text
// that is not a JSON object yields no entries at all.
WindowStates parse_window_states(std::string_view text, const LabelFilter& filter);

// The JSON text that parse_window_states reads back to the same states.
std::string serialize_window_states(const WindowStates& states);

// The largest window-state file that is read; a real one holds a few
// hundred bytes.
inline constexpr std::size_t kWindowStateFileLimit = 1024 * 1024;

// Reads and parses the file; any failure to read it yields no entries. Only a
// regular file of at most kWindowStateFileLimit bytes is read: a link, a
// FIFO, a device or a larger file reads as empty, at once.
WindowStates read_window_state_file(const std::filesystem::path& file, const LabelFilter& filter);

// Writes the states to a temporary file next to `file`, flushes it to disk
// and renames it over `file`. Creates the folder when it is missing. On any
// failure the temporary file is removed and `file` is left as it was; after
// a successful write, temporary files that a killed earlier write left next
// to `file` are removed too.
Status write_window_state_file(const std::filesystem::path& file, const WindowStates& states);

// A display's area in the desktop's logical coordinates.
struct DisplayArea {
  LogicalPosition origin;
  LogicalSize size;
};

// Whether a window placed at `position` with `size` can be reached on one of
// the displays: it must share at least a 48 x 48 square with one of them (or
// all of itself, when smaller), enough to grab it. A remembered position on a
// display that has gone away fails this test and is not applied.
bool lies_on_a_display(LogicalPosition position, LogicalSize size, const std::vector<DisplayArea>& displays);

// Whether the desktop session lets an application see and choose where its
// windows are. X11 does. Wayland does not: the compositor places every window
// and never tells the application where it put it.
enum class WindowPositions : uint8_t { Known, Unknown };

// What a backend saw of a window in its normal state (neither maximized nor
// full screen).
struct NormalGeometry {
  LogicalSize size;
  // None where the session does not tell.
  std::optional<LogicalPosition> position;
};

// The remembered state once the window has been seen with `seen`: the flags
// stay as they are, the size is the one seen, and so is the position when the
// session told it. When it did not, the position remembered before stays: it
// is the last one that a session could see, and a session that cannot see
// positions must neither invent one nor forget the last real one.
WindowState with_normal_geometry(WindowState remembered, const NormalGeometry& seen);

// What a new window gets of its remembered geometry.
struct Placement {
  LogicalSize size;
  std::optional<LogicalPosition> position;

  bool operator==(const Placement&) const = default;
};

// The size and position to give a new window from its remembered state on the
// displays present now. The size is the remembered one, narrowed and shortened
// to the largest display where it would not fit on any, so that a state from
// a bigger screen never opens partly off this one. The position is given only
// where the session lets windows be placed and the window lies on a display
// there (lies_on_a_display); otherwise the window manager or compositor
// places the window, as it places any new window.
Placement place_remembered_window(const WindowState& state, WindowPositions positions,
                                  const std::vector<DisplayArea>& displays);

}  // namespace zelvo::shell
