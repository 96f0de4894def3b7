#pragma once

// The rules a window follows when its page cannot be shown: which failed
// loads get the application's error page, how long to wait before trying the
// address again, when a crashed page is reloaded and when crashes come too
// fast for that, and how the error page is filled in. Pure code; the backend
// tells the time and does the loading.

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace zelvo::shell {

using RecoveryClock = std::chrono::steady_clock;

// Why a main-frame load ended without a page, as the backend classifies the
// engine's error.
enum class LoadFailure {
  // The server could not be reached: refused or reset, unknown name, TLS.
  Network,
  // The server accepted the request but sent nothing in time.
  TimedOut,
  // Another load, the user or the application stopped it.
  Cancelled,
  // The application's own navigation rules turned it away, or it became a
  // download.
  Policy,
  // Anything else the engine reports.
  Other,
};

// Whether the window replaces the engine's answer with the application's
// error page and starts trying again.
bool gets_error_page(LoadFailure failure);

// How long to wait before the next try after `failures` tries in a row have
// failed (1 for the first failure): 2, 4, 8, 16, 32, then 60 seconds.
std::chrono::seconds retry_delay(int failures);

// How long a window waits for the first answer of the server before it
// gives up on a load.
inline constexpr std::chrono::seconds kLoadAnswerTimeout{30};

// What to do when the engine's page process has ended.
enum class CrashAnswer { Reload, ShowErrorPage };

// Counts the page-process crashes of one window: a crash is answered with a
// reload, unless this is the third within a minute, when reloading again
// would only loop.
class CrashLoopGuard {
 public:
  static constexpr int kLimit = 3;
  static constexpr std::chrono::seconds kWindow{60};

  CrashAnswer crashed(RecoveryClock::time_point now);

 private:
  std::deque<RecoveryClock::time_point> recent_;
};

// The words and the address the error page shows.
struct ErrorPageText {
  std::string address;          // the address that failed
  std::string technical;        // the engine's message, in small print
  int retry_seconds = 0;        // when the next try is; 0 for none planned
};

// Fills the error page's placeholders (__ADDRESS__, __TECHNICAL__,
// __RETRY_SECONDS__) with `text`, escaped for HTML text and attributes, and
// __TITLE_STRIP_HEIGHT__ with the title strip's height.
std::string fill_error_page(std::string_view page, const ErrorPageText& text);

}  // namespace zelvo::shell
