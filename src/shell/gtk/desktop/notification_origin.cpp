#include "shell/gtk/desktop/notification_origin.h"

#include <glib.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/gtk/app/beside_launcher.h"
#include "shell/gtk/glib/file_uri.h"
#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

namespace {

namespace fs = std::filesystem;

// Whether a data folder's hicolor theme, the one every icon theme falls back
// to, holds the icon in some size.
bool hicolor_holds(const fs::path& data_dir, const std::string& name) {
  std::error_code error;
  const fs::path theme = data_dir / "icons" / "hicolor";
  fs::directory_iterator sizes(theme, error);
  if (error) return false;
  for (const auto& size : sizes) {
    for (const char* extension : {".png", ".svg"}) {
      if (fs::is_regular_file(size.path() / "apps" / (name + extension), error)) return true;
    }
  }
  return false;
}

bool theme_knows(const std::string& name) {
  std::vector<fs::path> data_dirs{g_get_user_data_dir()};
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) data_dirs.emplace_back(*dir);
  for (const auto& dir : data_dirs)
    if (hicolor_holds(dir, name)) return true;
  return false;
}

// The icon file where the install puts it, relative to the running launcher.
fs::path icon_beside_launcher() {
  auto icon = beside_launcher(ZELVO_ICON_FROM_LAUNCHER);
  std::error_code error;
  return icon && fs::is_regular_file(*icon, error) ? *icon : fs::path();
}

}  // namespace

NotificationOrigin notification_origin(const std::string& identifier) {
  NotificationOrigin origin{.desktop_entry = identifier};
  if (theme_knows(identifier)) {
    origin.icon_name = identifier;
  } else if (const fs::path icon = icon_beside_launcher(); !icon.empty()) {
    origin.icon_uri = file_uri(icon);
  }
  return origin;
}

}  // namespace zelvo::shell::gtk
