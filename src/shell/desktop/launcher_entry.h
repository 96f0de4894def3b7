#pragma once

// The application icon's badge on Linux docks and launchers, as the
// com.canonical.Unity.LauncherEntry protocol carries it: the Update signal
// names the application by an application:// URI and says what to draw in
// three properties. The protocol draws numbers only, so a mark without a
// number becomes the urgent state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/badge.h"

namespace zelvo::shell {

// The entry's properties, as Update announces them and Query answers them.
struct LauncherEntryProperties {
  std::optional<int64_t> count = std::nullopt;  // "count": present only while it is shown
  bool count_visible = false;    // "count-visible"
  bool urgent = false;           // "urgent"

  bool operator==(const LauncherEntryProperties&) const = default;
};

// A count shows as the count, the mark as the urgent state with no count,
// and no badge as neither.
LauncherEntryProperties launcher_entry_properties(const Badge& badge);

// "application://" and the desktop entry's file name
// ("br.com.example.desktop.desktop"): docks match the signal to an icon by it.
std::string launcher_entry_app_uri(std::string_view desktop_file_id);

// The object path of the entry: docks do not look at it, but a path of our
// own keeps the signal apart from other senders'. Made from the desktop file
// id without ".desktop": "br.com.example.desktop.desktop" →
// "/br/com/example/desktop/launcher".
std::string launcher_entry_object_path(std::string_view desktop_file_id);

}  // namespace zelvo::shell
