#pragma once

// Shows a file to the user in the desktop's file manager: selected in its
// folder through org.freedesktop.FileManager1.ShowItems when a file manager
// offers that interface on the session bus (running, or started by the bus
// on demand), else its folder opened with the URL opener. The file manager
// gets the token of the user's action, so that it comes forward instead of
// saying that it is ready; when nothing can show the folder, a notification
// says so.

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/gtk/glib/handle.h"
#include "shell/services.h"

namespace zelvo::shell::gtk {

// What the user is told when no program shows the folder (the body names
// the folder).
inline constexpr const char* kFolderNotShownTitle = "Não foi possível mostrar a pasta";
std::string folder_not_shown_body(const std::filesystem::path& folder);

class FileManager {
 public:
  // How long a file manager may take to answer (starting it included) before
  // the folder is opened instead.
  static constexpr std::chrono::milliseconds kReplyTimeout{8'000};

  // `session_bus` may be null: then the folder is always opened. `opener`
  // and `notifications` must outlive this object.
  FileManager(GDBusConnection* session_bus, UrlOpener& opener, NotificationService& notifications);
  ~FileManager();
  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

  // Main thread only, while the user's action is handled (its time makes the
  // token). Returns at once; the answer, and the fallback when the file
  // manager cannot do it, come later on the main thread.
  void show_item(const std::filesystem::path& file);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace zelvo::shell::gtk
