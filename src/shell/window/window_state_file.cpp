#include "shell/window/window_state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "shell/support/small_file.h"

namespace zelvo::shell {
namespace {

using Json = nlohmann::json;

constexpr const char* kWidth = "width";
constexpr const char* kHeight = "height";
constexpr const char* kX = "x";
constexpr const char* kY = "y";
constexpr const char* kMaximized = "maximized";
constexpr const char* kFullScreen = "fullscreen";
constexpr const char* kDecorated = "decorated";

std::optional<double> finite_number(const Json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_number()) return std::nullopt;
  double value = found->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> flag(const Json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

// One entry of the file, or nothing when any field is missing or of the wrong
// type: a half-valid entry would restore a window to a state nobody left it in.
std::optional<WindowState> parse_entry(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto width = finite_number(entry, kWidth);
  auto height = finite_number(entry, kHeight);
  auto maximized = flag(entry, kMaximized);
  auto full_screen = flag(entry, kFullScreen);
  auto decorated = flag(entry, kDecorated);
  if (!width || !height || !maximized || !full_screen || !decorated) return std::nullopt;
  if (*width <= 0 || *height <= 0) return std::nullopt;

  WindowState state;
  state.size = LogicalSize{*width, *height};
  state.maximized = *maximized;
  state.full_screen = *full_screen;
  state.decorated = *decorated;

  // The position is optional as a whole: a window that was never placed has
  // none, but a lone coordinate means the entry is damaged.
  bool has_x = entry.contains(kX);
  bool has_y = entry.contains(kY);
  if (has_x || has_y) {
    auto x = finite_number(entry, kX);
    auto y = finite_number(entry, kY);
    if (!x || !y) return std::nullopt;
    state.position = LogicalPosition{*x, *y};
  }
  return state;
}

std::string errno_text(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Writes all of `text` to `fd`, retrying short writes and interruptions.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Whether `name` is one of the temporary names that the write below gives,
// "<state file name>." followed by the six characters mkostemp fills in.
bool is_temporary_name(std::string_view name, std::string_view file_name) {
  if (name.size() != file_name.size() + 7 || !name.starts_with(file_name) || name[file_name.size()] != '.')
    return false;
  return std::all_of(name.end() - 6, name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Removes temporary files that an earlier write left behind when the process
// was killed between creating and renaming them. Only one copy of the
// application runs, so no other write can be using them.
void remove_stale_temporaries(const std::filesystem::path& file) {
  std::error_code error;
  const std::string file_name = file.filename().string();
  std::filesystem::directory_iterator entry(file.parent_path().empty() ? "." : file.parent_path(), error);
  // The iterator is advanced with an error code: this runs at exit, where an
  // exception would end the process.
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (is_temporary_name(entry->path().filename().string(), file_name)) {
      std::error_code ignored;
      std::filesystem::remove(entry->path(), ignored);
    }
  }
}

}  // namespace

WindowStates parse_window_states(std::string_view text, const LabelFilter& filter) {
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  WindowStates states;
  if (!document.is_object()) return states;
  for (const auto& [label, entry] : document.items()) {
    if (filter && !filter(label)) continue;
    if (auto state = parse_entry(entry)) states.emplace(label, *state);
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  Json document = Json::object();
  for (const auto& [label, state] : states) {
    Json entry = {
        {kWidth, state.size.width},   {kHeight, state.size.height},       {kMaximized, state.maximized},
        {kFullScreen, state.full_screen}, {kDecorated, state.decorated},
    };
    if (state.position) {
      entry[kX] = state.position->x;
      entry[kY] = state.position->y;
    }
    document[label] = std::move(entry);
  }
  // Labels come from the program, but a label that is not valid UTF-8 must not
  // make the whole write fail: replace such bytes instead of throwing.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

WindowStates read_window_state_file(const std::filesystem::path& file, const LabelFilter& filter) {
  auto text = read_small_regular_file(file, kWindowStateFileLimit);
  if (!text) return {};
  return parse_window_states(*text, filter);
}

Status write_window_state_file(const std::filesystem::path& file, const WindowStates& states) {
  std::error_code error;
  std::filesystem::path folder = file.parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, error);
    if (error) return make_error("cannot create " + folder.string() + ": " + error.message());
  }

  // The temporary file lies in the same folder so that the rename below stays
  // on one file system and therefore replaces the file in a single step.
  std::string temporary = file.string() + ".XXXXXX";
  // mkostemp creates the file readable by its owner only (mode 0600).
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return make_error(errno_text("cannot create a temporary file for", file, errno));

  auto fail = [&](std::string_view what) {
    int saved = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return make_error(errno_text(what, temporary, saved));
  };
  if (!write_all(fd, serialize_window_states(states))) return fail("cannot write");
  // Without the sync, a power loss after the rename could leave an empty
  // file under the final name on file systems that reorder metadata.
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    return make_error(errno_text("cannot close", temporary, saved));
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    return make_error(errno_text("cannot replace", file, saved));
  }
  remove_stale_temporaries(file);
  return {};
}

bool lies_on_a_display(LogicalPosition position, LogicalSize size, const std::vector<DisplayArea>& displays) {
  constexpr double kGrabbable = 48;
  const double need_x = std::min(size.width, kGrabbable);
  const double need_y = std::min(size.height, kGrabbable);
  for (const auto& display : displays) {
    double left = std::max(position.x, display.origin.x);
    double right = std::min(position.x + size.width, display.origin.x + display.size.width);
    double top = std::max(position.y, display.origin.y);
    double bottom = std::min(position.y + size.height, display.origin.y + display.size.height);
    if (right - left >= need_x && bottom - top >= need_y) return true;
  }
  return false;
}

WindowState with_normal_geometry(WindowState remembered, const NormalGeometry& seen) {
  remembered.size = seen.size;
  if (seen.position) remembered.position = seen.position;
  return remembered;
}

Placement place_remembered_window(const WindowState& state, WindowPositions positions,
                                  const std::vector<DisplayArea>& displays) {
  Placement placement{state.size, std::nullopt};
  // The largest display by area: where the window can open at its fullest.
  const DisplayArea* largest = nullptr;
  for (const auto& display : displays) {
    if (!largest || display.size.width * display.size.height > largest->size.width * largest->size.height)
      largest = &display;
  }
  if (largest && (state.size.width > largest->size.width || state.size.height > largest->size.height)) {
    bool fits_somewhere = std::any_of(displays.begin(), displays.end(), [&](const DisplayArea& display) {
      return state.size.width <= display.size.width && state.size.height <= display.size.height;
    });
    if (!fits_somewhere) {
      placement.size.width = std::min(state.size.width, largest->size.width);
      placement.size.height = std::min(state.size.height, largest->size.height);
    }
  }
  if (positions == WindowPositions::Known && state.position &&
      lies_on_a_display(*state.position, placement.size, displays)) {
    placement.position = state.position;
  }
  return placement;
}

}  // namespace zelvo::shell
