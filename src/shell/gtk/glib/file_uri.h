#pragma once

// A local path as a file:// URI, escaped as GLib escapes it; empty for a
// relative path.

#include <glib.h>

#include <filesystem>
#include <string>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

inline std::string file_uri(const std::filesystem::path& path) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri.str();
}

}  // namespace zelvo::shell::gtk
