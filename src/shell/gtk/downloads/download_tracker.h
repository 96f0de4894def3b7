#pragma once

// Carries the engine's downloads to the download hook of the window whose
// page started them: one Requested event to decide, then exactly one Finished
// event. Downloads of a window without a hook are refused. Main thread only.
//
// Each download is written into a private staging folder of its own and only
// the finished file is moved into the Downloads folder, never replacing
// anything there (see shell/download_staging.h). Its place in Downloads is
// reserved when it starts, so downloads running side by side never share a
// name. While it runs, the window shows its progress (DownloadOverlay).

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>

#include "shell/downloads/download_destination.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

class ShellApp;
class FileManager;

// The folder downloads are saved in: the desktop's Downloads folder, created
// when missing.
std::filesystem::path downloads_folder();

class DownloadTracker {
 public:
  // `staging_root` is the application's private folder for downloads in
  // progress; what an earlier run left there is cleared now.
  DownloadTracker(ShellApp& app, WebKitWebContext* context, std::filesystem::path staging_root,
                  std::weak_ptr<FileManager> file_manager);
  // Cancels the downloads still running and removes their partial files.
  ~DownloadTracker();
  DownloadTracker(const DownloadTracker&) = delete;
  DownloadTracker& operator=(const DownloadTracker&) = delete;

  size_t running() const { return downloads_.size(); }

 private:
  struct Download;

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  // Ends a download that will not be saved: the engine stops, the reserved
  // name and the staging folder are given up.
  void abandon(Download& entry);
  void cancel(WebKitDownload* download);

  ShellApp& app_;
  std::filesystem::path staging_root_;
  std::weak_ptr<FileManager> file_manager_;
  DownloadReservations reservations_;
  SignalConnection started_;
  std::map<WebKitDownload*, std::unique_ptr<Download>> downloads_;
};

}  // namespace zelvo::shell::gtk
