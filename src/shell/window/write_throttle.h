#pragma once

// Paces the writes of a file that follows a changing state: at most one write
// per interval, and never a write of content already written. The caller
// says when the state changed and, when the time it was told comes, offers
// the content; time is passed in.

#include <chrono>
#include <optional>
#include <string>

namespace zelvo::shell {

class WriteThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WriteThrottle(Clock::duration interval) : interval_(interval) {}

  // The state changed at `now`: how long to wait before offering the
  // content, or nothing when a wait is already under way.
  std::optional<Clock::duration> changed(Clock::time_point now);

  // The wait is over: whether `content` is to be written now. It is not
  // when it equals what was written last.
  bool due(Clock::time_point now, const std::string& content);

  // `content` was written some other way (at exit, say) at `now`.
  void written(Clock::time_point now, const std::string& content);

 private:
  Clock::duration interval_;
  bool waiting_ = false;
  std::optional<Clock::time_point> last_write_;
  std::optional<std::string> last_content_;
};

}  // namespace zelvo::shell
