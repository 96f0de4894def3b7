/*
 * Appends the identifier to the data, cache and config bases; staging follows the resulting cache
 * folder, while runtime is taken over unchanged.
 */
#include "shell/support/app_folders.h"

namespace zelvo::shell {

AppFolders app_folders(const UserBaseFolders& base, std::string_view identifier) {
  AppFolders folders;
  folders.data = base.data / identifier;
  folders.cache = base.cache / identifier;
  folders.config = base.config / identifier;
  folders.download_staging = folders.cache / "downloads";
  folders.runtime = base.runtime;
  return folders;
}

}  // namespace zelvo::shell
