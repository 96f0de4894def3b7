#pragma once

// The application icon's badge on Linux docks and launchers, through the
// com.canonical.Unity.LauncherEntry protocol: the application broadcasts an
// Update signal on the session bus and the dock that shows its icon draws
// the count or marks the icon as urgent. A dock that starts later (the
// application autostarted first, or the dock restarted) learns the state in
// two ways, as the protocol's client library offers them: the entry answers
// the Query method at its object path with its properties, and the Update
// signal goes out again whenever a known dock's name appears on the bus.

#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/badge.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

// What one Update signal says. The protocol draws numbers only, so a mark
// without a number becomes the urgent state.
struct LauncherEntryUpdate {
  std::optional<int64_t> count;  // shown when present
  bool urgent = false;

  bool operator==(const LauncherEntryUpdate&) const = default;
};

// A count shows as the count, the mark as the urgent state with no count,
// and no badge as neither.
LauncherEntryUpdate launcher_entry_for(const Badge& badge);

// The bus names of docks that draw LauncherEntry badges; when one appears,
// the current state is announced again.
inline constexpr const char* kLauncherDockNames[] = {"com.canonical.Unity", "net.launchpad.plank",
                                                     "org.kde.plasmashell"};

class LauncherBadge {
 public:
  // `desktop_file_id` names the application's desktop entry, for example
  // "br.com.example.desktop.desktop"; docks match the signal to an icon by it.
  // A null bus is allowed: every change then fails with a text that says so.
  LauncherBadge(GDBusConnection* session_bus, std::string desktop_file_id);
  ~LauncherBadge();
  LauncherBadge(const LauncherBadge&) = delete;
  LauncherBadge& operator=(const LauncherBadge&) = delete;

  Status set(const Badge& badge);

  // Announces the current badge again, as a dock that just started needs.
  Status resend();

  // The badge that the last signal announced; changes only when a signal
  // went out.
  const Badge& current() const { return current_; }

  const std::string& object_path() const { return object_path_; }

 private:
  Status emit(const LauncherEntryUpdate& update);
  static void on_method_call(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
  static void on_dock_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  std::string app_uri_;
  std::string object_path_;
  Badge current_;
  guint registration_ = 0;
  std::vector<guint> dock_watches_;
};

}  // namespace zelvo::shell::gtk
