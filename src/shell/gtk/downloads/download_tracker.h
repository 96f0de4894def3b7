#pragma once

// The one owner of the application's downloads. It carries each download the
// engine starts to the sink of the window whose page started it
// (DownloadSink): one Requested event to decide, then exactly one Finished
// event. Downloads of a window without a sink are refused. Main thread only.
//
// Each download is written into a private staging folder of its own and only
// the finished file is moved into the Downloads folder, never replacing
// anything there (see shell/download_staging.h). Its place in Downloads is
// reserved when it starts, so downloads running side by side never share a
// name. While it runs, the window shows its progress (DownloadOverlay), and
// the finished file can be opened or shown in its folder from there; a file
// that would run a program (runnable_download.h) only shown in its folder. A
// download that fails says why there until the user dismisses it; a
// Downloads folder removed meanwhile is made again before the move.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "shell/downloads/download_destination.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/services.h"

namespace zelvo::shell::gtk {

class DownloadSink;
class FileManager;

class DownloadTracker {
 public:
  // The sink of the window that shows `view`, or null.
  using SinkLookup = std::function<std::shared_ptr<DownloadSink>(WebKitWebView* view)>;

  // `staging_root` is the application's private folder for downloads in
  // progress; what an earlier run left there is cleared now. "Abrir" opens a
  // finished file with `opener`, which must outlive the tracker.
  DownloadTracker(WebKitWebContext* context, std::filesystem::path staging_root, SinkLookup sinks,
                  UrlOpener& opener, std::weak_ptr<FileManager> file_manager);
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

  std::filesystem::path staging_root_;
  SinkLookup sinks_;
  UrlOpener& opener_;
  std::weak_ptr<FileManager> file_manager_;
  DownloadReservations reservations_;
  SignalConnection started_;
  std::map<WebKitDownload*, std::unique_ptr<Download>> downloads_;
};

}  // namespace zelvo::shell::gtk
