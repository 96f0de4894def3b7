#pragma once

// Popup windows: what a page's new-window request gets when its target may be
// shown inside the application.

#include <atomic>
#include <cstdint>
#include <string>

#include "shell/app.h"
#include "shell/window.h"

namespace zelvo {

// Numbers popup windows. A number once taken is never given back, even when
// the window could not be created, so no label is ever used twice.
class PopupCounter {
 public:
  uint64_t take() { return next_.fetch_add(1, std::memory_order_seq_cst); }

 private:
  std::atomic<uint64_t> next_{0};
};

// The one counter of the running application.
PopupCounter& process_popup_counter();

// The popup window for a request: "popup-" and its number, a blank first page
// (the engine loads the requested page into the new web view), the request's
// position, size and engine configuration, and a title that follows the page
// and names its origin ("Relatório — https://site", "Zelvo — https://site"
// while the page has no title). Where the popup goes on the screen is the
// shell's to settle: never exactly over a window of the application.
shell::WindowDescription describe_popup_window(uint64_t number, const shell::NewWindowRequest& request);

// Creates the popup window on the calling (main) thread; nothing when the
// shell refuses it.
shell::WindowHandle open_popup_window(shell::App& app, const shell::NewWindowRequest& request,
                                      PopupCounter& counter);

}  // namespace zelvo
