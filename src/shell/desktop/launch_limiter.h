#pragma once

// Paces the URLs that each window hands to the desktop: a short burst at
// once, then a steady trickle; the rest is dropped. A page that loops over
// launches would otherwise start one handler process for every call.

#include <cstdint>
#include <map>
#include <string>

#include "shell/support/token_bucket.h"

namespace zelvo::shell {

enum class LaunchVerdict : uint8_t {
  Launch,          // go ahead
  DropFirst,       // dropped, the first since this window's last launch
  DropFollowing,   // dropped, after others already dropped
};

class LaunchLimiter {
 public:
  using Clock = TokenBucket::Clock;

  // Three launches at once, then one a second.
  static constexpr uint32_t kBurst = 3;
  static constexpr Clock::duration kPeriod = std::chrono::seconds(1);

  LaunchLimiter(uint32_t burst = kBurst, Clock::duration period = kPeriod) : burst_(burst), period_(period) {}

  // Whether the window `source` may launch a URL at `now`. Windows are
  // counted apart, each by its label.
  LaunchVerdict admit(const std::string& source, Clock::time_point now);

 private:
  struct Window {
    TokenBucket bucket;
    bool dropping = false;
  };
  uint32_t burst_;
  Clock::duration period_;
  std::map<std::string, Window, std::less<>> windows_;
};

}  // namespace zelvo::shell
