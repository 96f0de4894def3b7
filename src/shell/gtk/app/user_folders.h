#pragma once

// The user's folders as GLib reads them from the XDG variables and
// user-dirs.dirs: the base folders the application's own are made in
// (shell/support/app_folders.h), and the Downloads folder.

#include <filesystem>

#include "shell/support/app_folders.h"

namespace zelvo::shell::gtk {

UserBaseFolders user_base_folders();

// The folder downloads are saved in: the desktop's Downloads folder, created
// when missing (its path all the same when it cannot be created).
std::filesystem::path downloads_folder();

}  // namespace zelvo::shell::gtk
