#pragma once

// The tray icon as a StatusNotifierItem (libayatana-appindicator): the panel
// shows the icon and opens its menu; menu choices come back as activations.

#include <gio/gio.h>

#include <filesystem>
#include <string>

#include "base/result.h"
#include "shell/app.h"
#include "shell/gtk/app/user_folders.h"
#include "shell/services.h"

namespace zelvo::shell::gtk {

struct TrayIconOptions {
  // Where the desktop portal's colour scheme is read; null: GTK's theme only.
  GDBusConnection* session_bus = nullptr;
  // A themed icon (the application's own) for when no icon file can be
  // written; empty: creation fails then.
  std::string fallback_icon_name;
  // The user's runtime folder, where the icon files are written.
  std::filesystem::path runtime_folder = user_base_folders().runtime;
};

// Creates the indicator, with the description's menu in order, its title as
// the hover text (the protocol has no separate tooltip) and status ACTIVE.
// Choosing an entry calls `description.on_menu_event(app, id)` on the main
// thread; `app` must outlive the indicator, which lives until the process
// ends. Fails, creating nothing, when the PNG cannot be decoded, or when the
// icon cannot be written and there is no fallback icon name.
//
// A template image (black artwork whose alpha is the shape) becomes a
// symbolic SVG icon in the shade that suits the panel (light on a dark
// panel, dark on a light one; shell/tray_icon_style.h), redrawn whenever the
// desktop's colour scheme changes: panels do not tint indicator icons the way
// a template image expects, except those that recolour symbolic icons.
Status create_app_indicator(shell::App& app, shell::TrayDescription description,
                            const TrayIconOptions& options = {});

// Removes the icon files that indicators of this process wrote into the
// runtime folder, and their folder when nothing else is left in it. Called
// once the event loop has ended; the indicators are not shown any more.
void remove_tray_icon_files();

}  // namespace zelvo::shell::gtk
