#pragma once

// The access policy's latest verdicts. A page calls the same few commands
// from the same address over and over; a verdict kept here spares each call
// the parsing of the address and the matching of the access lists. The
// policy is fixed for the application's life, so a kept verdict never goes
// stale. Main thread only.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace zelvo::shell {

class AccessVerdicts {
 public:
  // What invoke_allowed(policy, command, window_label, page_url) says; the
  // same `policy` is to be passed every time.
  bool allowed(const AccessPolicy& policy, std::string_view command, std::string_view window_label,
               std::string_view page_url);

 private:
  struct Verdict {
    std::string command;
    std::string window_label;
    std::string page_url;
    bool allowed = false;
  };
  // The longest address kept: a longer one is judged every time.
  static constexpr std::size_t kLongestKeptAddress = 2048;
  std::array<Verdict, 8> kept_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the slot the next new verdict takes
};

}  // namespace zelvo::shell
