#include "shell/gtk/downloads/download_tracker.h"

#include <glib/gstdio.h>

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/downloads/download_failure.h"
#include "shell/downloads/download_staging.h"
#include "shell/gtk/app/user_folders.h"
#include "shell/gtk/desktop/file_manager.h"
#include "shell/gtk/downloads/download_overlay.h"
#include "shell/gtk/downloads/download_sink.h"
#include "shell/gtk/downloads/runnable_download.h"
#include "shell/gtk/glib/file_uri.h"

namespace zelvo::shell::gtk {

struct DownloadTracker::Download {
  GObjectPtr<WebKitDownload> download;
  std::shared_ptr<DownloadSink> sink;            // the window its page started in
  std::string source_url;
  DownloadStart start;                            // who started it
  std::string name;                               // the cleaned suggested name
  std::optional<std::filesystem::path> reserved;  // its place in Downloads, held while it runs
  std::filesystem::path staging;                  // its private folder; empty until chosen
  DownloadOverlay::EntryId entry = 0;             // its entry in the window; 0: none
  bool failed = false;                            // failed, cancelled or refused
  std::optional<DownloadFailure> failure;         // why it failed; none when cancelled or refused
  std::vector<SignalConnection> connections;
};

namespace {

// A failed write into the staging folder is a full disk when less than this
// is left there.
constexpr uint64_t kNearlyFullBytes = 1 << 20;

DownloadOverlay::Progress progress_of(WebKitDownload* download) {
  DownloadOverlay::Progress progress;
  progress.received = webkit_download_get_received_data_length(download);
  if (WebKitURIResponse* response = webkit_download_get_response(download)) {
    const guint64 length = webkit_uri_response_get_content_length(response);
    if (length > 0) progress.total = length;
  }
  return progress;
}

}  // namespace

DownloadTracker::DownloadTracker(WebKitWebContext* context, std::filesystem::path staging_root, SinkLookup sinks,
                                 UrlOpener& opener, std::weak_ptr<FileManager> file_manager)
    : staging_root_(std::move(staging_root)),
      sinks_(std::move(sinks)),
      opener_(opener),
      file_manager_(std::move(file_manager)),
      started_(context, "download-started", G_CALLBACK(&DownloadTracker::on_started), this) {
  remove_abandoned_staging_folders(staging_root_);
}

DownloadTracker::~DownloadTracker() {
  started_.disconnect();
  // The application is ending: what is still running stops here and leaves
  // nothing behind, neither in Downloads nor in the staging folder.
  auto downloads = std::move(downloads_);
  downloads_.clear();
  for (auto& [download, entry] : downloads) {
    entry->connections.clear();
    webkit_download_cancel(download);
    if (!entry->staging.empty()) remove_staging_folder(entry->staging);
    if (DownloadOverlay* overlay = entry->sink->download_overlay(); overlay && entry->entry != 0)
      overlay->remove(entry->entry);
  }
}

void DownloadTracker::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* tracker = static_cast<DownloadTracker*>(self);
  auto sink = tracker->sinks_(webkit_download_get_web_view(download));
  if (!sink) {
    webkit_download_cancel(download);
    return;
  }
  auto entry = std::make_unique<Download>();
  entry->download = GObjectPtr<WebKitDownload>::ref(download);
  entry->sink = std::move(sink);
  WebKitURIRequest* request = webkit_download_get_request(download);
  if (request)
    if (const char* uri = webkit_uri_request_get_uri(request)) entry->source_url = uri;
  // Judged now, while the page that started it is still the window's page.
  entry->start = entry->sink->download_start(request);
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
  entry.name = safe_download_name(suggested_name ? suggested_name : "");
  // The name counts as taken from now on, so that a download of the same
  // name starting meanwhile gets another one.
  entry.reserved = tracker->reservations_.reserve(downloads_folder(), entry.name, download_path_taken);
  DownloadRequested requested{entry.source_url, entry.reserved->string(), entry.start.initiator,
                              entry.start.activation};
  if (!entry.sink->download_event(DownloadEvent{requested})) {
    // Cancelling may end the download at once: the entry is not used after.
    tracker->abandon(entry);
    return TRUE;
  }
  auto staging = create_staging_folder(tracker->staging_root_);
  if (!staging) {
    tracker->abandon(entry);
    return TRUE;
  }
  entry.staging = std::move(staging).value();
  const std::filesystem::path staged = entry.staging / entry.reserved->filename();
  webkit_download_set_destination(download, staged.c_str());

  if (DownloadOverlay* overlay = entry.sink->download_overlay()) {
    entry.entry = overlay->add(
        entry.reserved->filename().string(),
        [tracked = GObjectPtr<WebKitDownload>::ref(download)] { return progress_of(tracked.get()); },
        [tracker, download] { tracker->cancel(download); });
  }
  return TRUE;
}

void DownloadTracker::abandon(Download& entry) {
  entry.failed = true;
  webkit_download_cancel(entry.download.get());
}

void DownloadTracker::cancel(WebKitDownload* download) {
  // The entry goes when the engine reports the end (failed, then finished).
  if (downloads_.contains(download)) webkit_download_cancel(download);
}

void DownloadTracker::on_failed(WebKitDownload* download, GError* error, gpointer self) {
  auto* tracker = static_cast<DownloadTracker*>(self);
  auto found = tracker->downloads_.find(download);
  if (found == tracker->downloads_.end()) return;
  Download& entry = *found->second;
  // A download that the user cancelled, or that was refused, ends quietly.
  const bool cancelled = entry.failed || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                         WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  entry.failed = true;
  if (cancelled) return;
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
    entry.failure = failure_writing_into(entry.staging.empty() ? tracker->staging_root_ : entry.staging,
                                         kNearlyFullBytes);
  else
    entry.failure = DownloadFailure::Connection;
}

void DownloadTracker::on_finished(WebKitDownload* download, gpointer self) {
  auto* tracker = static_cast<DownloadTracker*>(self);
  auto found = tracker->downloads_.find(download);
  if (found == tracker->downloads_.end()) return;
  // `finished` also follows a failure or a cancel; the entry goes away here,
  // so the hook hears of each download's end exactly once.
  auto entry = std::move(found->second);
  tracker->downloads_.erase(found);
  entry->connections.clear();

  std::optional<std::filesystem::path> saved;
  std::optional<DownloadFailure> failure = entry->failure;
  if (!entry->failed && entry->reserved && !entry->staging.empty()) {
    const std::filesystem::path staged = entry->staging / entry->reserved->filename();
    // The user may have removed the Downloads folder while the download ran.
    (void)ensure_folder(entry->reserved->parent_path());
    // The reserved name first; if another program took it meanwhile, the
    // next name that is free and reserved by no other download.
    auto moved = move_into_downloads(staged, *entry->reserved, entry->name,
                                     [tracker](const std::filesystem::path& path) {
                                       return tracker->reservations_.reserved(path);
                                     });
    if (moved) {
      saved = std::move(moved).value();
    } else {
      std::error_code error;
      const uint64_t size = std::filesystem::file_size(staged, error);
      failure = failure_writing_into(entry->reserved->parent_path(), error ? 0 : size);
    }
  }
  if (!entry->staging.empty()) remove_staging_folder(entry->staging);
  if (entry->reserved) tracker->reservations_.release(*entry->reserved);

  std::function<void()> show_in_folder;
  if (saved) {
    show_in_folder = [file_manager = tracker->file_manager_, file = *saved] {
      if (auto manager = file_manager.lock()) manager->show_item(file);
    };
  }
  if (DownloadOverlay* overlay = entry->sink->download_overlay(); overlay && entry->entry != 0) {
    if (saved) {
      std::error_code error;
      uint64_t size = std::filesystem::file_size(*saved, error);
      if (error) size = webkit_download_get_received_data_length(download);
      DownloadOverlay::Finished shown;
      shown.file_name = saved->filename().string();
      shown.size = size;
      shown.show_in_folder = show_in_folder;
      // A file that would run a program stays in Downloads, but only its
      // folder is offered.
      if (auto runnable = runnable_download(*saved))
        shown.notice = why_not_opened(*runnable);
      else
        shown.open = [&opener = tracker->opener_, uri = file_uri(*saved)] { opener.open(uri, "", nullptr); };
      overlay->finish(entry->entry, std::move(shown));
    } else if (failure) {
      overlay->fail(entry->entry, failure_status(*failure));
    } else {
      overlay->remove(entry->entry);
    }
  }

  DownloadFinished finished{entry->source_url, std::nullopt, saved.has_value(), show_in_folder};
  if (saved) finished.path = saved->string();
  entry->sink->download_event(DownloadEvent{finished});
}

}  // namespace zelvo::shell::gtk
