/*
 * changed() opens one wait and due() closes it, so changes in between share at most one write.
 */
#include "shell/window/write_throttle.h"

namespace zelvo::shell {

std::optional<WriteThrottle::Clock::duration> WriteThrottle::changed(Clock::time_point now) {
  if (waiting_) return std::nullopt;
  waiting_ = true;
  if (!last_write_ || now - *last_write_ >= interval_) return Clock::duration::zero();
  // With a 500 ms interval and a write 200 ms ago, this waits 300 ms.
  return *last_write_ + interval_ - now;
}

bool WriteThrottle::due(Clock::time_point now, const std::string& content) {
  // Cleared even when the content is unchanged; otherwise changed() would keep returning nothing.
  waiting_ = false;
  if (last_content_ && *last_content_ == content) return false;
  written(now, content);
  return true;
}

void WriteThrottle::written(Clock::time_point now, const std::string& content) {
  last_write_ = now;
  last_content_ = content;
}

}  // namespace zelvo::shell
