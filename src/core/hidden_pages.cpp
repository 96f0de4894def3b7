#include "core/hidden_pages.h"

namespace zelvo {

bool HiddenPages::record(std::string_view label, PageVisibility visibility) {
  // std::mutex carries no "poisoned" state: a holder that failed midway has
  // left the set as it was or fully changed, and it is used as it is.
  std::lock_guard lock(mutex_);
  if (visibility == PageVisibility::Visible) {
    auto found = labels_.find(std::string(label));
    if (found == labels_.end()) return false;
    labels_.erase(found);
    return true;
  }
  return labels_.emplace(label).second;
}

bool HiddenPages::is_hidden(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return labels_.contains(std::string(label));
}

void set_page_visible(shell::App& app, shell::Window& window, PageVisibility visibility) {
  // The registry's lock is let go before the record's own lock is taken.
  auto hidden_pages = app.state().get<HiddenPages>();
  if (!hidden_pages) return;
  if (!hidden_pages->record(window.label(), visibility)) return;
  if (visibility == PageVisibility::Visible) {
    ignore_failure(window.show_webview());
  } else {
    ignore_failure(window.hide_webview());
  }
}

}  // namespace zelvo
