#pragma once

// The application icon's badge on Linux docks and launchers, through the
// com.canonical.Unity.LauncherEntry protocol: the application broadcasts an
// Update signal on the session bus and the dock that shows its icon draws
// the count or marks the icon as urgent.

#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "shell/gtk/gobject_ptr.h"

namespace zelvo::shell::gtk {

// What one Update signal says. The protocol draws numbers only, so a mark
// without a number becomes the urgent state.
struct LauncherEntryUpdate {
  std::optional<int64_t> count;  // shown when present
  bool urgent = false;

  bool operator==(const LauncherEntryUpdate&) const = default;
};

// The bullet that asks for a badge without a number.
inline constexpr std::string_view kBadgeBullet = "\u2022";

// Maps a badge label: digits become a count, any other non-empty text (the
// bullet among them) an urgent mark, and no text or an empty text no badge.
LauncherEntryUpdate launcher_entry_for_label(const std::optional<std::string>& label);

class LauncherBadge {
 public:
  // `desktop_file_id` names the application's desktop entry, for example
  // "br.com.example.desktop.desktop"; docks match the signal to an icon by it.
  // A null bus is allowed: every change then fails with a text that says so.
  LauncherBadge(GDBusConnection* session_bus, std::string desktop_file_id);
  ~LauncherBadge();
  LauncherBadge(const LauncherBadge&) = delete;
  LauncherBadge& operator=(const LauncherBadge&) = delete;

  Status set_count(std::optional<int64_t> count);
  Status set_label(std::optional<std::string> label);

  // The badge as the user should see it: the count's digits, the label, or
  // nothing. Changes only when the signal went out.
  std::optional<std::string> text() const { return text_; }

  const std::string& object_path() const { return object_path_; }

 private:
  Status emit(const LauncherEntryUpdate& update);

  GObjectPtr<GDBusConnection> bus_;
  std::string app_uri_;
  std::string object_path_;
  std::optional<std::string> text_;
};

}  // namespace zelvo::shell::gtk
