#pragma once

// Carries the engine's downloads to the download hook of the window whose
// page started them: one Requested event to decide, then exactly one Finished
// event. Downloads of a window without a hook are refused. Main thread only.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/signal_connection.h"

namespace zelvo::shell::gtk {

class ShellApp;

// The folder downloads are saved in: the desktop's Downloads folder, created
// when missing.
std::filesystem::path downloads_folder();

class DownloadTracker {
 public:
  DownloadTracker(ShellApp& app, WebKitWebContext* context);
  ~DownloadTracker();
  DownloadTracker(const DownloadTracker&) = delete;
  DownloadTracker& operator=(const DownloadTracker&) = delete;

 private:
  struct Download;

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  ShellApp& app_;
  SignalConnection started_;
  std::map<WebKitDownload*, std::unique_ptr<Download>> downloads_;
};

}  // namespace zelvo::shell::gtk
