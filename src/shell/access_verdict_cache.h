#pragma once

// The access policy's last verdicts for one window. The policy never changes
// while the application runs and judges only the command, the window's label
// and the page's address, so the same three give the same verdict: a page
// that calls the same command again (a badge that follows a counter) is
// judged once instead of on every call, which saves parsing its address and
// matching it against the URL patterns each time.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::shell {

class AccessVerdictCache {
 public:
  static constexpr std::size_t kSize = 8;

  // The verdict kept for the three, if any.
  std::optional<bool> find(std::string_view command, std::string_view window_label, std::string_view page) const;

  // Keeps a verdict, replacing the oldest one kept.
  void keep(std::string_view command, std::string_view window_label, std::string_view page, bool allowed);

 private:
  struct Entry {
    std::string command;
    std::string window_label;
    std::string page;
    bool allowed = false;
    bool used = false;
  };
  std::array<Entry, kSize> entries_;
  std::size_t next_ = 0;
};

}  // namespace zelvo::shell
