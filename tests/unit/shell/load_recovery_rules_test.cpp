// The recovery rules: which failed loads get the error page, which loads are
// watched for a stall and retried by themselves (a form never is), the
// pause before each try, the crash-loop limit, and what the error page says.

#include "shell/window/load_recovery_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;
using shell::CrashAnswer;
using shell::LoadFailure;

TEST(LoadRecoveryRules, OnlyUnreachableOrStalledServersGetTheErrorPage) {
  struct Case {
    LoadFailure failure;
    bool error_page;
  };
  const Case cases[] = {
      {LoadFailure::Network, true}, {LoadFailure::Stalled, true}, {LoadFailure::Cancelled, false},
      {LoadFailure::Policy, false}, {LoadFailure::Other, false},
  };
  // The cast prints the enum's number, which tells which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(shell::gets_error_page(c.failure), c.error_page) << static_cast<int>(c.failure);
}

TEST(LoadRecoveryRules, AFormWaitsForItsServerAndIsNeverSentAgainByItself) {
  struct Case {
    bool post;
    bool responded;
    bool watched;
    bool retried;
  };
  // A form that has had no response yet is not watched, since its server may take long over it.
  // Once the response has begun, silence counts as a stall for a form too, but that still leads to
  // no automatic retry. A load that is not a form is watched and retried in either state.
  const Case cases[] = {
      {false, false, true, true},
      {false, true, true, true},
      {true, false, false, false},
      {true, true, true, false},
  };
  for (const auto& c : cases) {
    // The message prints both flags side by side, so 10 means a form without a response.
    EXPECT_EQ(shell::watched_for_stall(c.post, c.responded), c.watched) << c.post << c.responded;
    EXPECT_EQ(shell::retries_by_itself(c.post), c.retried) << c.post;
  }
  // Minutes of silence, never the time an answer takes.
  EXPECT_GE(shell::kLoadStallLimit, std::chrono::minutes(2));
}

TEST(LoadRecoveryRules, RetryPauseDoublesUpToOneMinute) {
  struct Case {
    int failures;
    std::chrono::seconds delay;
  };
  // The pause is 2 seconds after the first failure and doubles with each further one: the fifth
  // gives 32, and the sixth would give 64 but is held at 60. Zero failures count like one. The 1
  // << 30 row makes sure that a huge count still gives the cap, where unchecked doubling would
  // overflow.
  const Case cases[] = {{0, 2s},  {1, 2s},  {2, 4s},  {3, 8s},   {4, 16s},
                        {5, 32s}, {6, 60s}, {7, 60s}, {40, 60s}, {1 << 30, 60s}};
  for (const auto& c : cases) EXPECT_EQ(shell::retry_delay(c.failures), c.delay) << c.failures;
}

TEST(LoadRecoveryRules, ThirdCrashWithinAMinuteStopsReloading) {
  // Each case: the seconds at which crashes happen, and the answers.
  struct Case {
    // Seconds after start, in ascending order, with one expected answer for each crash.
    std::vector<int> at;
    std::vector<CrashAnswer> answers;
  };
  constexpr auto R = CrashAnswer::Reload;
  constexpr auto E = CrashAnswer::ShowErrorPage;
  // A crash exactly 60 seconds old no longer counts, while one 59 seconds old does. In the row 0,
  // 30, 60, 61 the third crash sees only 30 and itself, so it reloads; the fourth sees 30, 60 and
  // 61, which makes three. The last row shows that the error page is not final: after a quiet
  // stretch, the crash at 200 reloads again.
  const Case cases[] = {
      {{0}, {R}},
      {{0, 1}, {R, R}},
      {{0, 1, 2}, {R, R, E}},
      {{0, 30, 59}, {R, R, E}},
      // The first has left the minute by the third.
      {{0, 30, 60}, {R, R, R}},
      {{0, 30, 60, 61}, {R, R, R, E}},
      {{0, 100, 200, 300}, {R, R, R, R}},
      {{0, 1, 2, 3, 200}, {R, R, E, E, R}},
  };
  const auto start = shell::RecoveryClock::time_point{} + 1000s;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case needs a fresh guard, because the guard remembers earlier crashes and would carry
    // them into the next row.
    shell::CrashLoopGuard guard;
    std::vector<CrashAnswer> answers;
    for (int second : cases[i].at) answers.push_back(guard.crashed(start + std::chrono::seconds(second)));
    EXPECT_EQ(answers, cases[i].answers) << "case " << i;
  }
}

TEST(LoadRecoveryRules, ErrorPageNamesTheSiteItStandsFor) {
  using shell::ErrorPageAction;
  using shell::ErrorPageCause;
  // A site is matched by its origin, that is scheme, host and port together. The name is a bare
  // masculine noun, and the sentences add the article themselves: "ao painel", "O painel", "do
  // painel". A feminine name would read wrongly in all three.
  const shell::WindowSite panel{url::URL::parse("http://127.0.0.1:18431")->origin(), "painel da Zelvo"};
  const shell::WindowSite backoffice{url::URL::parse("http://localhost:18432")->origin(), "Backoffice da Zelvo"};
  struct Case {
    // In the rows below the subject lists cause, address, technical detail, whether the load was a
    // form, the window's own site if it has one, and the seconds until the next try.
    shell::ErrorPageSubject subject;
    std::string heading;
    std::string advice;
    std::string button;
    ErrorPageAction action;
    int retry_seconds;
  };
  // This sentence promises an automatic retry, so it belongs only in rows whose action is Retry.
  // The form rows must not contain it.
  const std::string again = "O aplicativo tenta de novo sozinho.";
  const std::string check = "Verifique a sua conexão com a internet. " + again;
  const std::string form_advice = "Nada foi reenviado. Quando a conexão voltar, volte ao formulário e envie de novo.";
  // An address that yields no host, like "nada", gets a heading that names no site, and its
  // negative pause becomes 0. The form rows pass in 4 seconds and still expect 0, because nothing
  // is going to be retried. The crashed form keeps the usual crash heading, since it did reach the
  // server; only its advice and button differ.
  const Case cases[] = {
      // Each window names its own site ...
      {{ErrorPageCause::Unreachable, "http://127.0.0.1:18431/panel", "refused", false, panel, 4},
       "Não foi possível conectar ao painel da Zelvo.", check, "Tentar novamente", ErrorPageAction::Retry, 4},
      {{ErrorPageCause::Unreachable, "http://localhost:18432/clientes", "", false, backoffice, 2},
       "Não foi possível conectar ao Backoffice da Zelvo.", check, "Tentar novamente", ErrorPageAction::Retry, 2},
      // ... and any other site by its host: a sign-in page elsewhere is not
      // the panel, nor is the panel's host on another port.
      {{ErrorPageCause::Unreachable, "https://entrar.exemplo.com.br/login", "", false, panel, 8},
       "Não foi possível conectar ao site entrar.exemplo.com.br.", check, "Tentar novamente",
       ErrorPageAction::Retry, 8},
      {{ErrorPageCause::Unreachable, "http://127.0.0.1:9/", "", false, panel, 2},
       "Não foi possível conectar ao site 127.0.0.1.", check, "Tentar novamente", ErrorPageAction::Retry, 2},
      {{ErrorPageCause::Unreachable, "http://127.0.0.1:18431/panel", "", false, backoffice, 2},
       "Não foi possível conectar ao site 127.0.0.1.", check, "Tentar novamente", ErrorPageAction::Retry, 2},
      {{ErrorPageCause::Unreachable, "http://127.0.0.1:18431/panel", "", false, std::nullopt, 2},
       "Não foi possível conectar ao site 127.0.0.1.", check, "Tentar novamente", ErrorPageAction::Retry, 2},
      {{ErrorPageCause::Unreachable, "nada", "", false, panel, -5},
       "Não foi possível abrir esta página.", check, "Tentar novamente", ErrorPageAction::Retry, 0},
      // A silent server, a crashing page.
      {{ErrorPageCause::Stalled, "http://127.0.0.1:18431/panel", "", false, panel, 16},
       "O painel da Zelvo parou de responder.", "Nada chegou do servidor por 5 minutos. " + again,
       "Tentar novamente", ErrorPageAction::Retry, 16},
      {{ErrorPageCause::Crashed, "http://localhost:18432/", "", false, backoffice, 2},
       "A página do Backoffice da Zelvo parou de funcionar.", again, "Tentar novamente", ErrorPageAction::Retry, 2},
      // A form is never sent again by itself: the way back to it, no countdown.
      {{ErrorPageCause::Unreachable, "http://127.0.0.1:18431/panel/pedido", "", true, panel, 4},
       "O formulário não chegou ao painel da Zelvo.", form_advice, "Voltar ao formulário", ErrorPageAction::Back, 0},
      {{ErrorPageCause::Stalled, "https://pagamento.example/pagar", "", true, panel, 4},
       "O formulário não chegou ao site pagamento.example.", form_advice, "Voltar ao formulário",
       ErrorPageAction::Back, 0},
      {{ErrorPageCause::Crashed, "http://127.0.0.1:18431/panel/pedido", "", true, panel, 4},
       "A página do painel da Zelvo parou de funcionar.",
       "Ela era a resposta de um formulário, que o aplicativo não reenvia sozinho. "
       "Volte ao formulário para enviá-lo de novo.",
       "Voltar ao formulário", ErrorPageAction::Back, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto text = shell::error_page_text(cases[i].subject);
    EXPECT_EQ(text.heading, cases[i].heading) << "case " << i;
    EXPECT_EQ(text.advice, cases[i].advice) << "case " << i;
    EXPECT_EQ(text.button, cases[i].button) << "case " << i;
    EXPECT_EQ(text.action, cases[i].action) << "case " << i;
    EXPECT_EQ(text.retry_seconds, cases[i].retry_seconds) << "case " << i;
    // Address and technical detail come through unchanged. Escaping is left to fill_error_page,
    // and doing it here as well would escape them twice.
    EXPECT_EQ(text.address, cases[i].subject.address) << "case " << i;
    EXPECT_EQ(text.technical, cases[i].subject.technical) << "case " << i;
  }
}

TEST(LoadRecoveryRules, ErrorPageIsFilledEscaped) {
  using shell::ErrorPageAction;
  // The text in each row lists heading, advice, address, technical detail, button label, action
  // and retry seconds.
  struct Case {
    std::string page;
    shell::ErrorPageText text;
    std::string filled;
  };
  // Quotes are escaped along with angle brackets and ampersands because a placeholder may stand
  // inside an attribute, as data-s does. A placeholder that occurs twice is filled both times. The
  // row with placeholders inside values needs a single pass over the page: replacing one name
  // after another could expand the inserted __ADDRESS__ or __ADVICE__. That row also turns -3
  // seconds into 0. A lone pair of underscores is ordinary text and stays.
  const Case cases[] = {
      {"<p>__ADDRESS__</p><i>__TECHNICAL__</i><b data-s=\"__RETRY_SECONDS__\"></b>",
       {"", "", "http://127.0.0.1:8001/panel", "Connection refused", "", ErrorPageAction::Retry, 4},
       "<p>http://127.0.0.1:8001/panel</p><i>Connection refused</i><b data-s=\"4\"></b>"},
      {"__ADDRESS__|__ADDRESS__",
       {"", "", "http://a/?q=<script>&x=\"'", "", "", ErrorPageAction::Retry, 0},
       "http://a/?q=&lt;script&gt;&amp;x=&quot;&#39;|http://a/?q=&lt;script&gt;&amp;x=&quot;&#39;"},
      {"<h1>__HEADING__</h1><p>__ADVICE__</p><button data-acao=\"__BUTTON_ACTION__\">__BUTTON__</button>",
       {"Não foi possível conectar ao site <b>.", "Volte & envie.", "", "", "Voltar ao formulário",
        ErrorPageAction::Back, 0},
       "<h1>Não foi possível conectar ao site &lt;b&gt;.</h1><p>Volte &amp; envie.</p>"
       "<button data-acao=\"back\">Voltar ao formulário</button>"},
      {"__BUTTON_ACTION__", {"", "", "", "", "", ErrorPageAction::Retry, 0}, "retry"},
      // A value that holds a placeholder is not filled again.
      {"__TECHNICAL__ __RETRY_SECONDS__ __HEADING__",
       {"__ADVICE__", "x", "", "__ADDRESS__", "", ErrorPageAction::Retry, -3}, "__ADDRESS__ 0 __ADVICE__"},
      {"sem marcadores __", {"a", "b", "x", "y", "z", ErrorPageAction::Retry, 2}, "sem marcadores __"},
  };
  // The row number identifies a failure, as these cases carry no name.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(shell::fill_error_page(cases[i].page, cases[i].text), cases[i].filled) << "case " << i;
}

}  // namespace
}  // namespace zelvo::testing
