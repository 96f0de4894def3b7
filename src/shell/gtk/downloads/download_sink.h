#pragma once

// What a window gives the downloads that its page starts: who started one,
// the window's download hook, and the overlay that shows the downloads over
// its page. The downloads' owner (DownloadTracker) reaches a window only
// through its sink. Main thread only.

#include <webkit2/webkit2.h>

#include "shell/window.h"

namespace zelvo::shell::gtk {

class DownloadOverlay;

struct DownloadStart {
  Activation activation = Activation::None;
  Initiator initiator = Initiator::OtherDocument;
};

class DownloadSink {
 public:
  // Who started the download of `request`: asked when the download starts,
  // while the page that started it is still the window's page.
  virtual DownloadStart download_start(WebKitURIRequest* request) const = 0;
  // The window's download hook: whether a requested download may go on, and
  // how a download ended.
  virtual bool download_event(const DownloadEvent& event) = 0;
  // The entries over the page; null once the window is gone.
  virtual DownloadOverlay* download_overlay() const = 0;

 protected:
  ~DownloadSink() = default;
};

}  // namespace zelvo::shell::gtk
