#pragma once

// A window's downloads, drawn by the application itself over the lower right
// corner of the web view: GTK widgets in the window's GtkOverlay, so no page
// script can see, change or click them. Each download is one entry, newest
// on top: its file name, the amount received and, when the size is known, a
// progress bar and the time left, with a button to cancel it. A finished
// download offers "Abrir" and "Mostrar na pasta" (only the latter, with a
// notice saying why, for a file that would run a program) and fades away
// after a few seconds (not while the pointer is over it). A failed download
// stays, saying "Falhou" and why, until the user dismisses it; a cancelled
// one just goes. The entries never reach into the title strip at the top of the
// window, where the window buttons and the page's own title bar are; when
// there are more than fit, the list scrolls. Colours come from the GTK theme,
// so the entries follow a light or dark theme. Main thread only.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/glib/source.h"

namespace zelvo::shell::gtk {

class DownloadOverlay {
 public:
  using EntryId = uint64_t;

  struct Progress {
    uint64_t received = 0;
    std::optional<uint64_t> total;  // unknown when the server does not say
  };
  using ProgressSource = std::function<Progress()>;

  static constexpr int kMargin = 16;
  static constexpr int kWidth = 360;
  // How often running entries are refreshed.
  static constexpr std::chrono::milliseconds kRefreshInterval{250};
  // How long a finished entry stays before it fades.
  static constexpr std::chrono::milliseconds kFinishedLifetime{8'000};

  // `overlay` is the window's GtkOverlay whose main child is the web view.
  explicit DownloadOverlay(GtkOverlay* overlay);
  ~DownloadOverlay();
  DownloadOverlay(const DownloadOverlay&) = delete;
  DownloadOverlay& operator=(const DownloadOverlay&) = delete;

  // A running download. `progress` is asked on every refresh; `cancel` runs
  // when the user presses "Cancelar". Answers 0, showing nothing, once the
  // window is gone.
  EntryId add(const std::string& file_name, ProgressSource progress, std::function<void()> cancel);
  // How a download that ended well is shown.
  struct Finished {
    std::string file_name;
    uint64_t size = 0;
    // "Abrir"; none for a file that must not be opened from here, which
    // then shows `notice` instead.
    std::function<void()> open;
    std::function<void()> show_in_folder;  // "Mostrar na pasta"
    std::string notice;
  };
  // The download has ended well: the entry shows the final name and size and
  // offers the actions.
  void finish(EntryId id, Finished finished);
  // The download failed: the entry says so with `status` ("Falhou — ...")
  // and stays until the user presses "Dispensar".
  void fail(EntryId id, const std::string& status);
  // The download was cancelled: the entry goes at once.
  void remove(EntryId id);

  size_t entry_count() const { return entries_.size(); }

 private:
  struct Entry;

  static gboolean on_child_position(GtkOverlay* overlay, GtkWidget* widget, GdkRectangle* allocation,
                                    gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);

  void stop();
  void refresh();
  void refresh_entry(Entry& entry);
  // One step of every fading entry; false once none fades any more.
  bool fade();
  void update_visibility();
  void start_refreshing();
  Entry* find(EntryId id);

  GtkOverlay* overlay_;
  GObjectPtr<GtkWidget> scroller_;  // the overlay child: a scrolled list of entries
  GtkWidget* list_ = nullptr;       // owned by scroller_
  SignalConnection position_;
  SignalConnection destroyed_;
  bool gone_ = false;  // the widgets went with the window
  std::map<EntryId, std::unique_ptr<Entry>> entries_;
  EntryId next_id_ = 1;
  RepeatingTimer refresh_timer_;
  RepeatingTimer fade_timer_;
};

}  // namespace zelvo::shell::gtk
