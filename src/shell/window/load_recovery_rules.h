#pragma once

// The rules a window follows when its page cannot be shown: which failed
// loads get the application's error page, when a load counts as stalled,
// how long to wait before trying the address again (and that a form is never
// sent again without the user), when a crashed page is reloaded and when
// crashes come too fast for that, and what the error page says. Pure code;
// the backend tells the time and does the loading.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/window.h"

namespace zelvo::shell {

using RecoveryClock = std::chrono::steady_clock;

// Why a main-frame load ended without a page, as the backend classifies the
// engine's error. Only what the network reports counts, never the time a
// server takes to answer.
enum class LoadFailure {
  // The server could not be reached: refused or reset, dropped, unknown
  // name, no route, TLS, or the engine gave up connecting.
  Network,
  // The connection received nothing for kLoadStallLimit while it was loading.
  Stalled,
  // Another load, the user or the application stopped it.
  Cancelled,
  // The application's own navigation rules turned it away, or it became a
  // download.
  Policy,
  // Anything else the engine reports.
  Other,
};

// Whether the window replaces the engine's answer with the application's
// error page. The backend asks only for loads the window took as its own: a
// load it refused, or that a frame or another origin started, gets nothing.
bool gets_error_page(LoadFailure failure);

// How long a load may receive nothing at all before it counts as stalled.
// Every byte that arrives starts the wait again, so a slow server that is
// still sending, or still working on its answer, is never cut off by it.
inline constexpr std::chrono::minutes kLoadStallLimit{5};

// Whether a load is watched for a stall: a form's request waits for the
// server as long as it takes until its response has begun (the server is
// working on it); after that, and for every other request, a connection
// silent for kLoadStallLimit is stalled.
bool watched_for_stall(bool post, bool responded);

// Whether the window tries a failed load again by itself. A form (POST) is
// never sent again without the user's word: its error page waits for the
// user, who goes back to the form.
bool retries_by_itself(bool post);

// How long to wait before the next try after `failures` tries in a row have
// failed (1 for the first failure): 2, 4, 8, 16, 32, then 60 seconds.
std::chrono::seconds retry_delay(int failures);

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

// Why the error page is shown.
enum class ErrorPageCause {
  Unreachable,  // LoadFailure::Network
  Stalled,      // LoadFailure::Stalled
  Crashed,      // the page's process ended again and again
};

// What the error page's button does.
enum class ErrorPageAction {
  Retry,  // loads the address again ("Tentar novamente")
  Back,   // goes back to the page before, the form ("Voltar ao formulário")
};

// The words, the address and the button the error page shows.
struct ErrorPageText {
  std::string heading;
  std::string advice;
  std::string address;    // the address that failed
  std::string technical;  // the engine's message, in small print
  std::string button;
  ErrorPageAction action = ErrorPageAction::Retry;
  int retry_seconds = 0;  // when the next try is; 0 for none planned
};

// What failed, where.
struct ErrorPageSubject {
  ErrorPageCause cause = ErrorPageCause::Unreachable;
  std::string address;
  std::string technical;
  // The load was a form's (POST): nothing is sent again by itself.
  bool post = false;
  // The site the window is made for; an address of another site is named by
  // its host, never as the window's site.
  std::optional<WindowSite> site;
  int retry_seconds = 0;
};

// The error page's text for `subject`, in Brazilian Portuguese: it names
// the window's own site ("Não foi possível conectar ao painel da Zelvo."),
// or the host of a page of any other site, says what the application does
// next, and offers a retry (a form: the way back to it instead).
ErrorPageText error_page_text(const ErrorPageSubject& subject);

// Fills the error page's placeholders (__HEADING__, __ADVICE__, __ADDRESS__,
// __TECHNICAL__, __BUTTON__, __BUTTON_ACTION__ ("retry" or "back"),
// __RETRY_SECONDS__) with `text`, escaped for HTML text and attributes, and
// __TITLE_STRIP_HEIGHT__ with the title strip's height.
std::string fill_error_page(std::string_view page, const ErrorPageText& text);

}  // namespace zelvo::shell
