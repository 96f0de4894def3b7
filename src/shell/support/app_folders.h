#pragma once

// The application's own folders, each named after its identifier under one
// of the user's base folders (the XDG base directories on Linux, Application
// Support and Caches on macOS). Worked out here once, for every service that
// keeps something on disk.

#include <filesystem>
#include <string_view>

namespace zelvo::shell {

// The user's base folders, as the desktop names them.
struct UserBaseFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
  std::filesystem::path config;
  std::filesystem::path runtime;  // lives as long as the user's session
};

struct AppFolders {
  std::filesystem::path data;              // the web engine's data: cookies, site storage
  std::filesystem::path cache;             // the web engine's cache
  std::filesystem::path config;            // the window-state file
  std::filesystem::path download_staging;  // downloads while they run (inside cache)
  std::filesystem::path runtime;           // files that need not outlive the session (tray icons)
};

AppFolders app_folders(const UserBaseFolders& base, std::string_view identifier);

}  // namespace zelvo::shell
