#pragma once

// The windows whose page is hidden, so that each window's web view is hidden
// or shown once per actual change and not on every event that repeats it.

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "shell/app.h"
#include "shell/window.h"

namespace zelvo {

enum class PageVisibility { Visible, Hidden };

// Shared by the main thread and the window-switching tasks. The lock guards
// the set only: it is never held while the shell is asked to do something.
class HiddenPages {
 public:
  // Records the page's new visibility; answers whether that changed the record.
  bool record(std::string_view label, PageVisibility visibility);
  bool is_hidden(std::string_view label) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_set<std::string> labels_;
};

// Updates the application's record for the window and, when it changed, shows
// or hides the window's web view (an error is dropped). Without a record
// registered with the application, does nothing.
void set_page_visible(shell::App& app, shell::Window& window, PageVisibility visibility);

}  // namespace zelvo
