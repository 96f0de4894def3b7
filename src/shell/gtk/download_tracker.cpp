/*
 * Follows each accepted WebKit download by its signals, from start to finish. on_started ties the
 * download to its window in a map keyed by the download's pointer; on_decide_destination picks a
 * path and asks the window's hook; on_failed only leaves a mark; on_finished takes the entry out
 * and reports the outcome. Handlers that find no entry do not reach a hook, and a download without
 * one is cancelled when it asks for a destination.
 */
#include "shell/gtk/download_tracker.h"

#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "shell/download_destination.h"
#include "shell/gtk/shell_app.h"
#include "shell/gtk/web_window.h"

namespace zelvo::shell::gtk {

// Keeps the download and its window alive until the end is reported. The hook is checked once, at
// the start, and called later without another check. `connections` is declared last, so it is
// destroyed first, while the download is still referenced.
struct DownloadTracker::Download {
  GObjectPtr<WebKitDownload> download;
  std::shared_ptr<WebWindow> window;
  std::string source_url;
  std::optional<std::string> destination;
  bool failed = false;
  std::vector<SignalConnection> connections;
};

std::filesystem::path downloads_folder() {
  std::filesystem::path folder;
  // The special folder is null where the user's folder settings name none; then Downloads in the
  // home folder serves.
  if (const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); special && *special)
    folder = special;
  else
    folder = std::filesystem::path(g_get_home_dir()) / "Downloads";
  g_mkdir_with_parents(folder.c_str(), 0755);
  return folder;
}

DownloadTracker::DownloadTracker(ShellApp& app, WebKitWebContext* context)
    : app_(app), started_(context, "download-started", G_CALLBACK(&DownloadTracker::on_started), this) {}

// Defaulted here, where Download is complete, as the map's unique_ptr needs in order to delete it.
DownloadTracker::~DownloadTracker() = default;

void DownloadTracker::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* tracker = static_cast<DownloadTracker*>(self);
  auto window = tracker->app_.window_for_view(webkit_download_get_web_view(download));
  if (!window || !window->description().on_download) {
    webkit_download_cancel(download);
    return;
  }
  auto entry = std::make_unique<Download>();
  entry->download = GObjectPtr<WebKitDownload>::ref(download);
  entry->window = std::move(window);
  if (WebKitURIRequest* request = webkit_download_get_request(download))
    if (const char* uri = webkit_uri_request_get_uri(request)) entry->source_url = uri;
  entry->connections.emplace_back(download, "decide-destination",
                                  G_CALLBACK(&DownloadTracker::on_decide_destination), self);
  entry->connections.emplace_back(download, "failed", G_CALLBACK(&DownloadTracker::on_failed), self);
  entry->connections.emplace_back(download, "finished", G_CALLBACK(&DownloadTracker::on_finished), self);
  tracker->downloads_.emplace(download, std::move(entry));
}

gboolean DownloadTracker::on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self) {
  auto* tracker = static_cast<DownloadTracker*>(self);
  auto found = tracker->downloads_.find(download);
  if (found == tracker->downloads_.end()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  Download& entry = *found->second;
  auto path = unique_download_path(downloads_folder(), safe_download_name(suggested_name ? suggested_name : ""),
                                   download_path_taken);
  DownloadRequested requested{entry.source_url, path.string()};
  const bool allowed = entry.window->description().on_download(*entry.window, DownloadEvent{requested});
  if (!allowed) {
    // A refusal ends like a failure: the entry stays in the map for `finished`, which reports
    // success false and no path.
    entry.failed = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  entry.destination = path.string();
  webkit_download_set_destination(download, path.c_str());
  // TRUE ends the emission, so WebKit's default handler does not choose a destination of its own.
  return TRUE;
}

void DownloadTracker::on_failed(WebKitDownload* download, GError*, gpointer self) {
  auto* tracker = static_cast<DownloadTracker*>(self);
  if (auto found = tracker->downloads_.find(download); found != tracker->downloads_.end())
    found->second->failed = true;
}

void DownloadTracker::on_finished(WebKitDownload* download, gpointer self) {
  auto* tracker = static_cast<DownloadTracker*>(self);
  auto found = tracker->downloads_.find(download);
  if (found == tracker->downloads_.end()) return;
  // `finished` also follows a failure or a cancel; the entry goes away here,
  // so the hook hears of each download's end exactly once.
  auto entry = std::move(found->second);
  // Erased before the hook runs, while the local `entry` keeps the window alive for the call.
  tracker->downloads_.erase(found);
  DownloadFinished finished{entry->source_url, std::nullopt, !entry->failed};
  if (finished.success) finished.path = entry->destination;
  entry->window->description().on_download(*entry->window, DownloadEvent{finished});
}

}  // namespace zelvo::shell::gtk
