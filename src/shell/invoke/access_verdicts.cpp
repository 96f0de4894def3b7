/*
 * Answers repeated access questions from a ring of eight verdicts; a miss asks invoke_allowed and,
 * once the ring is full, replaces the oldest.
 */
#include "shell/invoke/access_verdicts.h"

#include "shell/invoke/invoke_route.h"

namespace zelvo::shell {

bool AccessVerdicts::allowed(const AccessPolicy& policy, std::string_view command, std::string_view window_label,
                             std::string_view page_url) {
  // Searches only filled slots: an unused one would match empty strings and answer false.
  for (std::size_t i = 0; i < count_; ++i) {
    const Verdict& kept = kept_[i];
    if (kept.page_url == page_url && kept.command == command && kept.window_label == window_label)
      return kept.allowed;
  }
  const bool verdict = invoke_allowed(policy, command, window_label, page_url);
  if (page_url.size() > kLongestKeptAddress) return verdict;
  kept_[next_] = Verdict{std::string(command), std::string(window_label), std::string(page_url), verdict};
  next_ = (next_ + 1) % kept_.size();
  if (count_ < kept_.size()) ++count_;
  return verdict;
}

}  // namespace zelvo::shell
