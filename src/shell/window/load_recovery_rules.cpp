#include "shell/window/load_recovery_rules.h"

#include <algorithm>

#include "shell/window/title_strip.h"

namespace zelvo::shell {

bool gets_error_page(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Network:
    case LoadFailure::TimedOut:
      return true;
    case LoadFailure::Cancelled:
    case LoadFailure::Policy:
    case LoadFailure::Other:
      return false;
  }
  return false;
}

std::chrono::seconds retry_delay(int failures) {
  constexpr int kLongest = 60;
  // 2^failures, computed without overflow for any count.
  const int exponent = std::clamp(failures, 1, 6);
  return std::chrono::seconds(std::min(1 << exponent, kLongest));
}

CrashAnswer CrashLoopGuard::crashed(RecoveryClock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  recent_.push_back(now);
  return static_cast<int>(recent_.size()) >= kLimit ? CrashAnswer::ShowErrorPage : CrashAnswer::Reload;
}

namespace {

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void replace_all(std::string& page, std::string_view placeholder, const std::string& value) {
  for (auto at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder, at + value.size()))
    page.replace(at, placeholder.size(), value);
}

}  // namespace

std::string fill_error_page(std::string_view page, const ErrorPageText& text) {
  std::string filled(page);
  replace_all(filled, "__ADDRESS__", escape_html(text.address));
  replace_all(filled, "__TECHNICAL__", escape_html(text.technical));
  replace_all(filled, "__RETRY_SECONDS__", std::to_string(std::max(0, text.retry_seconds)));
  replace_all(filled, "__TITLE_STRIP_HEIGHT__", std::to_string(kTitleStripHeight));
  return filled;
}

}  // namespace zelvo::shell
