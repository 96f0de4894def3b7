#pragma once

// Whether a finished download runs something when opened, with what GIO
// knows about its content type added to the shared rule
// (shell/downloads/runnable_file.h). Main thread; reads the file's first
// bytes.

#include <filesystem>
#include <optional>

#include "shell/downloads/runnable_file.h"

namespace zelvo::shell::gtk {

// GIO counts a content type as executable when it can be: every text type is
// one (a script is a text), so among texts only those that are a kind of
// program (shell scripts, Python...) count, and a plain text or a web page
// does not.
bool gio_says_executable(const char* content_type);

// The kind of runnable file at `file`, or nothing for a file that opens in a
// viewer. A file that cannot be read is judged by its name alone.
std::optional<RunnableKind> runnable_download(const std::filesystem::path& file);

}  // namespace zelvo::shell::gtk
