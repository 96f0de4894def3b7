#pragma once

// Shows a file to the user in the desktop's file manager: selected in its
// folder through org.freedesktop.FileManager1.ShowItems when a file manager
// offers that interface on the session bus (running, or started by the bus
// on demand), else its folder opened with the URL opener.

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "shell/gtk/glib/handle.h"
#include "shell/services.h"

namespace zelvo::shell::gtk {

class FileManager {
 public:
  // How long a file manager may take to answer (starting it included) before
  // the folder is opened instead.
  static constexpr std::chrono::milliseconds kReplyTimeout{8'000};

  // `session_bus` may be null: then the folder is always opened. `opener`
  // must outlive this object.
  FileManager(GDBusConnection* session_bus, UrlOpener& opener);
  ~FileManager();
  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

  // Main thread only. Returns at once; the answer, and the fallback when the
  // file manager cannot do it, come later on the main thread.
  void show_item(const std::filesystem::path& file);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace zelvo::shell::gtk
