/*
 * Decides what follows a page load that failed, stalled or crashed, and words the error page for
 * it. Small stateless rules say which failures get a page, which loads are watched or retried and
 * how long to wait; CrashLoopGuard instead remembers recent crash times. error_page_text turns a
 * subject into plain text, and fill_error_page escapes that text while putting it into the HTML
 * template, so text escaped earlier would show its entities to the user.
 */
#include "shell/window/load_recovery_rules.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "shell/window/title_strip.h"
#include "url/url.h"

namespace zelvo::shell {

bool gets_error_page(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Network:
    case LoadFailure::Stalled:
      return true;
    case LoadFailure::Cancelled:
    case LoadFailure::Policy:
    case LoadFailure::Other:
      return false;
  }
  // Reached only by a value outside the listed enumerators, which then gets no error page.
  return false;
}

// A POST is left unwatched until its response has begun; other loads are watched from the start.
bool watched_for_stall(bool post, bool responded) { return !post || responded; }

bool retries_by_itself(bool post) { return !post; }

std::chrono::seconds retry_delay(int failures) {
  constexpr int kLongest = 60;
  // 2^failures, computed without overflow for any count.
  const int exponent = std::clamp(failures, 1, 6);
  // 3 failures give 8 s and 5 give 32 s; from 6 on, 64 is cut to 60. A count of 0 or less is taken
  // as 1 and gives 2 s.
  return std::chrono::seconds(std::min(1 << exponent, kLongest));
}

// Crashes aged kWindow or more are dropped from the front only, which relies on the times being
// passed in ascending order.
CrashAnswer CrashLoopGuard::crashed(RecoveryClock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  recent_.push_back(now);
  // The present crash is counted too, so the one that brings the total to kLimit already gets the
  // error page.
  return static_cast<int>(recent_.size()) >= kLimit ? CrashAnswer::ShowErrorPage : CrashAnswer::Reload;
}

namespace {

// Works byte by byte, which leaves UTF-8 letters whole, since their bytes never equal an ASCII
// character. Both kinds of quote are escaped, so a value also fits inside a quoted attribute.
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

// How the error page names what failed: the window's own site, or another
// site by its host, with the contractions Portuguese asks for.
struct Named {
  std::string to;    // "ao painel da Zelvo"
  std::string the;   // "O painel da Zelvo"
  std::string of;    // "do painel da Zelvo"
};

std::optional<Named> name_of(const ErrorPageSubject& subject) {
  auto address = url::URL::parse(subject.address);
  // The site's own name is used only for an address of the same origin, so a page from elsewhere
  // is never presented under it.
  if (subject.site && address && address->origin().is_same_origin(subject.site->origin))
    return Named{"ao " + subject.site->name, "O " + subject.site->name, "do " + subject.site->name};
  // Without a host there is nothing to name, and error_page_text falls back to its wording without
  // a name.
  if (!address || address->hostname().empty()) return std::nullopt;
  const std::string site = "site " + std::string(address->hostname());
  return Named{"ao " + site, "O " + site, "do " + site};
}

}  // namespace

ErrorPageText error_page_text(const ErrorPageSubject& subject) {
  const auto named = name_of(subject);
  ErrorPageText text;
  text.address = subject.address;
  text.technical = subject.technical;
  if (subject.post) {
    text.button = "Voltar ao formulário";
    text.action = ErrorPageAction::Back;
    // Stays 0 whatever the subject asks for, in step with retries_by_itself, which refuses a POST.
    text.retry_seconds = 0;
  } else {
    text.button = "Tentar novamente";
    text.action = ErrorPageAction::Retry;
    text.retry_seconds = std::max(0, subject.retry_seconds);
  }
  const std::string again = "O aplicativo tenta de novo sozinho.";
  switch (subject.cause) {
    case ErrorPageCause::Unreachable:
    case ErrorPageCause::Stalled:
      // Tested before the cause, so a form gets the same text whether the server was unreachable
      // or stalled.
      if (subject.post) {
        text.heading = named ? "O formulário não chegou " + named->to + "." : "O formulário não chegou ao destino.";
        text.advice = "Nada foi reenviado. Quando a conexão voltar, volte ao formulário e envie de novo.";
      } else if (subject.cause == ErrorPageCause::Unreachable) {
        text.heading = named ? "Não foi possível conectar " + named->to + "." : "Não foi possível abrir esta página.";
        text.advice = "Verifique a sua conexão com a internet. " + again;
      } else {
        text.heading = named ? named->the + " parou de responder." : "Esta página parou de responder.";
        text.advice = "Nada chegou do servidor por " + std::to_string(kLoadStallLimit.count()) + " minutos. " + again;
      }
      break;
    case ErrorPageCause::Crashed:
      text.heading = named ? "A página " + named->of + " parou de funcionar." : "A página parou de funcionar.";
      text.advice = subject.post ? "Ela era a resposta de um formulário, que o aplicativo não reenvia sozinho. "
                                   "Volte ao formulário para enviá-lo de novo."
                                 : again;
      break;
  }
  return text;
}

std::string fill_error_page(std::string_view page, const ErrorPageText& text) {
  // Each value is put in once, in a single pass over the page, so that a
  // value holding a placeholder is never filled again.
  const std::pair<std::string_view, std::string> values[] = {
      {"__HEADING__", escape_html(text.heading)},
      {"__ADVICE__", escape_html(text.advice)},
      {"__ADDRESS__", escape_html(text.address)},
      {"__TECHNICAL__", escape_html(text.technical)},
      {"__BUTTON_ACTION__", text.action == ErrorPageAction::Back ? "back" : "retry"},
      {"__BUTTON__", escape_html(text.button)},
      {"__RETRY_SECONDS__", std::to_string(std::max(0, text.retry_seconds))},
      {"__TITLE_STRIP_HEIGHT__", std::to_string(kTitleStripHeight)},
  };
  std::string out;
  out.reserve(page.size());
  for (std::size_t at = 0; at < page.size();) {
    bool replaced = false;
    if (page[at] == '_') {
      for (const auto& [placeholder, value] : values) {
        // The order of the table does not matter, as no placeholder is the beginning of another:
        // __BUTTON__ and __BUTTON_ACTION__ differ at their tenth character. Near the end of the
        // page compare sees a shorter piece, which cannot match.
        if (page.compare(at, placeholder.size(), placeholder) == 0) {
          out += value;
          at += placeholder.size();
          replaced = true;
          break;
        }
      }
    }
    // An underscore that opens no known placeholder is copied like other text.
    if (!replaced) out += page[at++];
  }
  return out;
}

}  // namespace zelvo::shell
