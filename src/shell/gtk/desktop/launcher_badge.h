#pragma once

// The application icon's badge on Linux docks and launchers, through the
// com.canonical.Unity.LauncherEntry protocol (shell/desktop/launcher_entry.h
// says what each signal carries): the application broadcasts an Update
// signal on the session bus and the dock that shows its icon draws the count
// or marks the icon as urgent. A dock that starts later (the application
// autostarted first, or the dock restarted) learns the state in two ways, as
// the protocol's client library offers them: the entry answers the Query
// method at its object path with its properties, and the Update signal goes
// out again whenever a known dock's name appears on the bus.

#include <gio/gio.h>

#include <string>
#include <vector>

#include "base/result.h"
#include "shell/badge.h"
#include "shell/gtk/glib/bus_name_watch.h"
#include "shell/gtk/glib/bus_object_registration.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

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
  // Flushes the bus, so that a process that quits right after setting the
  // badge does not lose the last signal.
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
  Status emit(const Badge& badge);
  static void on_method_call(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  std::string app_uri_;
  std::string object_path_;
  Badge current_;
  // Last: gone before what their callbacks read.
  BusObjectRegistration registration_;
  std::vector<BusNameWatch> dock_watches_;
};

}  // namespace zelvo::shell::gtk
