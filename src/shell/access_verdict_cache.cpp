#include "shell/access_verdict_cache.h"

namespace zelvo::shell {

std::optional<bool> AccessVerdictCache::find(std::string_view command, std::string_view window_label,
                                             std::string_view page) const {
  for (const auto& entry : entries_) {
    if (entry.used && entry.command == command && entry.window_label == window_label && entry.page == page)
      return entry.allowed;
  }
  return std::nullopt;
}

void AccessVerdictCache::keep(std::string_view command, std::string_view window_label, std::string_view page,
                              bool allowed) {
  // Only short texts are kept: a call with a huge name or address is rare
  // and would make every later lookup compare it.
  constexpr std::size_t kLongest = 2048;
  if (command.size() > kLongest || page.size() > kLongest) return;
  Entry& entry = entries_[next_];
  next_ = (next_ + 1) % kSize;
  entry.command.assign(command);
  entry.window_label.assign(window_label);
  entry.page.assign(page);
  entry.allowed = allowed;
  entry.used = true;
}

}  // namespace zelvo::shell
