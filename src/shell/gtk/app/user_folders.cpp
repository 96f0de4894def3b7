#include "shell/gtk/app/user_folders.h"

#include <glib.h>

#include "shell/downloads/download_failure.h"

namespace zelvo::shell::gtk {

UserBaseFolders user_base_folders() {
  return UserBaseFolders{.data = g_get_user_data_dir(),
                         .cache = g_get_user_cache_dir(),
                         .config = g_get_user_config_dir(),
                         .runtime = g_get_user_runtime_dir()};
}

std::filesystem::path downloads_folder() {
  std::filesystem::path folder;
  if (const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); special && *special)
    folder = special;
  else
    folder = std::filesystem::path(g_get_home_dir()) / "Downloads";
  // A folder that cannot be made now is tried again when a download has
  // finished and goes there, which tells the user if it fails.
  (void)ensure_folder(folder);
  return folder;
}

}  // namespace zelvo::shell::gtk
