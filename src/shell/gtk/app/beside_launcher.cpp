/*
 * Resolves paths against the running executable's folder, whatever the working directory is.
 */
#include "shell/gtk/app/beside_launcher.h"

#include <string>
#include <system_error>

namespace zelvo::shell::gtk {

Result<std::filesystem::path> beside_launcher(std::string_view relative) {
  std::error_code error;
  const auto launcher = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return make_error("cannot find the launcher's own path: " + error.message());
  // Purely textual, so the result need not exist: /opt/bin/app with ../lib/a.so gives
  // /opt/lib/a.so.
  return (launcher.parent_path() / relative).lexically_normal();
}

}  // namespace zelvo::shell::gtk
