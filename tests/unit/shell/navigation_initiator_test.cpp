// Who started a navigation, from the page's own reports, the main frame's
// redirect hops and requests, and the window's history: sequences of the
// engine's signals as they come, and what the window makes of each.

#include "shell/window/navigation_initiator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelvo::testing {
namespace {

using shell::Activation;
using shell::Initiator;
using shell::MainFrameLoad;
using shell::NavigationAttribution;
using shell::NavigationClaim;
using shell::NavigationFacts;
using shell::NavigationSource;

// What the tables expect: Page for a shell load, a reported address or a main frame hop of an own
// load; HistoryEntry for an unreported move to an entry of the window's own; Unattributed for the
// rest.
constexpr auto kPage = NavigationClaim::Page;
constexpr auto kEntry = NavigationClaim::HistoryEntry;
constexpr auto kOther = NavigationClaim::Unattributed;

// The page reported a navigation.
struct Report {
  std::string url;
};
// The engine asks about a navigation, which goes ahead; the window judges it
// `claim`.
struct Ask {
  NavigationFacts facts;
  NavigationClaim claim;
};
// The main frame starts a load, sends its request, shows a page.
struct MainStarted {};
struct MainRequest {
  std::string url;
};
struct MainCommitted {
  std::string url;
};
// What the window knows of the main frame's load of `url`: nothing, or
// whether it is the window's own and a POST.
struct ExpectMain {
  std::string url;
  std::optional<MainFrameLoad> load;
};
using Step = std::variant<Report, Ask, MainStarted, MainRequest, MainCommitted, ExpectMain>;

// Leaves the activation unset, as for a navigation or a form submitted by script. Whether it is
// the page's depends on a report filed beforehand, not on these facts.
NavigationFacts document(std::string_view url, bool post = false) {
  return NavigationFacts{.url = url, .source = NavigationSource::Document, .post = post};
}
// A user's click does not make a navigation the page's: without a report it is still judged
// Unattributed, and only the activation is carried along to the load.
NavigationFacts clicked(std::string_view url) {
  return NavigationFacts{.url = url, .source = NavigationSource::Document, .activation = Activation::User};
}
NavigationFacts shell_load(std::string_view url) {
  return NavigationFacts{.url = url, .source = NavigationSource::Shell};
}
// The source is Redirect here and in frame_hop alike; main_frame_hop alone tells them apart, and
// only a hop of the main frame may inherit the standing of the load under way.
NavigationFacts main_hop(std::string_view url, bool post = false) {
  return NavigationFacts{.url = url, .source = NavigationSource::Redirect, .post = post, .main_frame_hop = true};
}
NavigationFacts frame_hop(std::string_view url) {
  return NavigationFacts{.url = url, .source = NavigationSource::Redirect};
}
// `entry` says whether the history entry is one of the window's own. With false, and no report,
// the move is judged Unattributed and its load is not own.
NavigationFacts history(std::string_view url, bool entry, bool post = false) {
  return NavigationFacts{.url = url, .source = NavigationSource::History, .post = post, .history_entry = entry};
}

// Expected states of the main frame's load. For loads that are not own, the activation is that of
// the navigation that began them, and it survives redirect hops.
MainFrameLoad own(bool post = false) { return MainFrameLoad{true, Activation::None, post}; }
MainFrameLoad other(Activation activation = Activation::None) { return MainFrameLoad{false, activation, false}; }

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// Plays one sequence against a fresh attribution, so nothing learnt in one table row reaches the
// next. The trace names the sequence and the step, counted from 0, since the expectations below
// are shared by all rows.
void run(const Sequence& sequence) {
  NavigationAttribution attribution;
  int index = 0;
  for (const Step& step : sequence.steps) {
    SCOPED_TRACE(std::string(sequence.name) + ", step " + std::to_string(index++));
    if (const auto* report = std::get_if<Report>(&step)) {
      attribution.reported({report->url});
    } else if (const auto* ask = std::get_if<Ask>(&step)) {
      // The order matters: judge uses up the pending reports, and went_ahead then records the
      // navigation with that judgement, so that the main frame's request can later be matched to
      // it by address.
      const auto judgement = attribution.judge(ask->facts);
      // Compared as integers, so that a failure prints a readable number for each claim.
      EXPECT_EQ(static_cast<int>(judgement.claim), static_cast<int>(ask->claim)) << ask->facts.url;
      // Only a Page claim makes the page the initiator. HistoryEntry maps to OtherDocument too,
      // although the load it starts counts as the window's own.
      EXPECT_EQ(judgement.initiator(), ask->claim == kPage ? Initiator::Page : Initiator::OtherDocument);
      attribution.went_ahead(ask->facts, judgement);
    } else if (std::holds_alternative<MainStarted>(step)) {
      attribution.main_load_started();
    } else if (const auto* request = std::get_if<MainRequest>(&step)) {
      attribution.main_request_started(request->url);
    } else if (const auto* committed = std::get_if<MainCommitted>(&step)) {
      attribution.main_load_committed(committed->url);
    } else if (const auto* expect = std::get_if<ExpectMain>(&step)) {
      const auto load = attribution.main_load(expect->url);
      // A mismatch returns from this function, which skips the rest of this sequence but not the
      // sequences after it. It also keeps the dereferences below valid: past the check, either
      // both sides hold a load or both are empty.
      ASSERT_EQ(load.has_value(), expect->load.has_value()) << expect->url;
      if (!load) continue;
      EXPECT_EQ(load->own, expect->load->own) << expect->url;
      EXPECT_EQ(load->post, expect->load->post) << expect->url;
      EXPECT_EQ(load->activation, expect->load->activation) << expect->url;
    }
  }
}

TEST(NavigationAttribution, FollowsTheEnginesSignals) {
  // The sign-in pages have another origin than the panel, yet reported navigations to them are the
  // page's: what is judged is who started a navigation, not where it leads.
  const std::string panel = "http://127.0.0.1:18431/panel";
  const std::string sign_in = "http://127.0.0.3:18434/entrar";
  const std::string hop = "http://127.0.0.3:18434/passo";
  // The facts name their address without owning it.
  const std::string sign_in_at_anchor = sign_in + "#topo";
  const std::string back = "http://127.0.0.1:18431/panel/volta";
  const std::string hostile = "http://127.0.0.2:18433/parecido.html";
  const std::string backoffice = "http://localhost:18432/conta/excluir?confirmar=sim";
  // In the first sequence, the reported POST to sign_in is judged Page and its request gives
  // own(true). The hops to `hop` and `back` inherit Page, and as they carry no POST the load is
  // then known under `back` as own(). Where a frame asks for the address the page is already going
  // to, the first question has used up the report, so the second is Unattributed; that later
  // navigation is the one the request is matched to, and the load is not own.
  const Sequence sequences[] = {
      {"a sign-in elsewhere, by script, without a Referer, a script-submitted form and 303s",
       {Ask{shell_load(panel), kPage}, MainStarted{}, MainRequest{panel}, ExpectMain{panel, own()},
        MainCommitted{panel},
        Report{sign_in}, Ask{document(sign_in), kPage}, MainStarted{}, MainRequest{sign_in},
        ExpectMain{sign_in, own()}, MainCommitted{sign_in},
        Report{sign_in}, Ask{document(sign_in, true), kPage}, MainStarted{}, MainRequest{sign_in},
        ExpectMain{sign_in, own(true)}, Ask{main_hop(hop), kPage}, Ask{main_hop(back), kPage},
        ExpectMain{back, own()}, MainCommitted{back}}},
      {"a frame's own loads, its hops and a frame the page adds are never the page's",
       {Ask{document("http://127.0.0.1:18431/panel/quadro"), kOther}, Ask{frame_hop("mailto:x@y"), kOther},
        Ask{clicked(hostile), kOther}}},
      {"a report is good for the next question only, and only with its address",
       {Report{sign_in}, Ask{document(hostile), kOther}, Ask{document(sign_in), kOther},
        Report{sign_in}, Ask{document(sign_in_at_anchor), kPage}}},
      {"hops of a frame's load keep nothing of the page's load under way",
       {Report{sign_in}, Ask{document(sign_in), kPage}, MainStarted{}, MainRequest{sign_in},
        Ask{frame_hop(backoffice), kOther}, Ask{main_hop(hop), kPage}}},
      {"another origin's navigation of the whole window stays another's through its hops",
       {Ask{clicked(hostile), kOther}, MainStarted{}, MainRequest{hostile},
        ExpectMain{hostile, other(Activation::User)}, Ask{main_hop(backoffice), kOther},
        ExpectMain{backoffice, other(Activation::User)}}},
      {"a frame's navigation to the address the page is going to makes the load another's",
       {Report{sign_in}, Ask{document(sign_in), kPage}, Ask{document(sign_in), kOther}, MainStarted{},
        MainRequest{sign_in}, ExpectMain{sign_in, other()}}},
      {"a hop that comes before the main frame's request belongs to no load of the page",
       {Report{sign_in}, Ask{document(sign_in), kPage}, MainStarted{}, Ask{main_hop(hop), kOther}}},
      {"a newer load replaces the page's own load under way",
       {Report{sign_in}, Ask{document(sign_in), kPage}, MainStarted{}, MainRequest{sign_in},
        Ask{clicked(hostile), kOther}, MainStarted{}, MainRequest{hostile}, Ask{main_hop(hop), kOther},
        ExpectMain{hop, other(Activation::User)}}},
      {"back, forward and reload: the window's own pages, never another's",
       {Ask{history(panel, true), kEntry}, MainStarted{}, MainRequest{panel}, ExpectMain{panel, own()},
        Ask{history(hostile, false), kOther}, MainStarted{}, MainRequest{hostile}, ExpectMain{hostile, other()},
        Report{panel}, Ask{history(panel, true), kPage}}},
      {"hops of a reload are the page's own",
       {Ask{history(panel, true), kEntry}, MainStarted{}, MainRequest{panel}, Ask{main_hop(sign_in), kPage}}},
      {"a form result: POST until a 303 turns the chain into a GET",
       {Report{back}, Ask{document(back, true), kPage}, MainStarted{}, MainRequest{back},
        ExpectMain{back, own(true)}, MainCommitted{back}}},
      {"loads that send no request of their own are known by the navigation to their address",
       {Ask{shell_load("about:blank"), kPage}, MainStarted{}, ExpectMain{"about:blank", own()},
        ExpectMain{"http://nunca.example/", std::nullopt}}},
  };
  for (const auto& sequence : sequences) run(sequence);
}

TEST(NavigationAttribution, KnowsWhetherThePageIsAFormResult) {
  NavigationAttribution attribution;
  const std::string form = "http://127.0.0.1:18431/panel/pedido";
  attribution.reported({form});
  // The judgement is computed as an argument, so it is complete, and has consumed the report just
  // filed, before went_ahead runs.
  attribution.went_ahead(document(form, true), attribution.judge(document(form, true)));
  attribution.main_load_started();
  attribution.main_request_started(form);
  // The request has started, but the window still shows the page before it. Only the commit turns
  // the load's POST into a property of the page shown.
  EXPECT_FALSE(attribution.shows_post_result());
  attribution.main_load_committed(form);
  EXPECT_TRUE(attribution.shows_post_result());
  // Back to it from the page cache: no request, the navigation says POST.
  attribution.went_ahead(history("http://127.0.0.1:18431/panel", true),
                         attribution.judge(history("http://127.0.0.1:18431/panel", true)));
  // With no start or request signalled, the commit is matched to the history navigation by address
  // alone. That navigation was no POST, so the flag from the earlier page is cleared.
  attribution.main_load_committed("http://127.0.0.1:18431/panel");
  EXPECT_FALSE(attribution.shows_post_result());
  // The third argument marks the entry as a POST result. Without it, this return would look the
  // same as the GET above.
  attribution.went_ahead(history(form, true, true), attribution.judge(history(form, true, true)));
  attribution.main_load_committed(form);
  EXPECT_TRUE(attribution.shows_post_result());
  // A 303 after the POST: the page shown answers a GET.
  attribution.reported({form});
  attribution.went_ahead(document(form, true), attribution.judge(document(form, true)));
  attribution.main_load_started();
  attribution.main_request_started(form);
  // The hop carries post as false, which overrides the POST that began the load. The facts only
  // view the joined address, whose temporaries live until this whole statement ends.
  attribution.went_ahead(main_hop(form + "/ok"), attribution.judge(main_hop(form + "/ok")));
  // The two properties part ways at a redirect: the hop keeps the load the page's own while its
  // method changes.
  EXPECT_TRUE(attribution.main_load_under_way()->own);
  EXPECT_FALSE(attribution.main_load_under_way()->post);
  attribution.main_load_committed(form + "/ok");
  EXPECT_FALSE(attribution.shows_post_result());
  // The commit ends the load, so nothing remains under way for a later hop to inherit from.
  EXPECT_FALSE(attribution.main_load_under_way().has_value());
}

TEST(NavigationAttribution, ForgetsOldReportsAndStarts) {
  NavigationAttribution attribution;
  // Reports past the limit push the oldest out; the question that follows
  // forgets the rest.
  for (std::size_t i = 0; i <= NavigationAttribution::kReportsKept; ++i)
    attribution.reported({"http://127.0.0.1:18431/panel/" + std::to_string(i)});
  // For a limit of N the loop files N + 1 reports, numbered 0 to N, so number 0 has been pushed
  // out by now.
  EXPECT_EQ(attribution.judge(document("http://127.0.0.1:18431/panel/0")).claim, kOther);
  // Forgetting touches old reports only: an address filed again after that question is recognised
  // as usual.
  attribution.reported({"http://127.0.0.1:18431/panel/1"});
  EXPECT_EQ(attribution.judge(document("http://127.0.0.1:18431/panel/1")).claim, kPage);

  // A flood of frames' loads pushes the page's navigation out before its
  // request: the load counts as another's, never the other way round.
  attribution.reported({"https://entrar.example/"});
  attribution.went_ahead(document("https://entrar.example/"), attribution.judge(document("https://entrar.example/")));
  // Together with the sign-in's own start these make one more than the kept number, so the
  // sign-in's, being the oldest, is the one dropped. None of them is reported, so each is judged
  // as a frame's.
  for (std::size_t i = 0; i < NavigationAttribution::kStartsKept; ++i) {
    const std::string frame = "mailto:quadro-" + std::to_string(i) + "@exemplo.com.br";
    attribution.went_ahead(document(frame), attribution.judge(document(frame)));
  }
  attribution.main_load_started();
  attribution.main_request_started("https://entrar.example/");
  // The request finds no recorded navigation to its address, and an unmatched load falls to the
  // side with less standing.
  EXPECT_FALSE(attribution.main_load_under_way()->own);
}

TEST(NavigationAttribution, TellsLongAddressesApart) {
  NavigationAttribution attribution;
  // The run of letters alone fills the kept length, so these addresses differ only beyond it.
  // Comparing just a kept beginning would take them for the same.
  const std::string base = "https://entrar.example/saml?SAMLRequest=" +
                           std::string(NavigationAttribution::kLongestKeptAddress, 'a');
  attribution.reported({base + "b"});
  // Same length, different last character. The question uses up the report even though it does not
  // match, hence the new report before each of the next ones.
  EXPECT_EQ(attribution.judge(document(base + "c")).claim, kOther);
  attribution.reported({base + "b"});
  // Here the reported address is a beginning of the one asked about, and the lengths differ by
  // one.
  EXPECT_EQ(attribution.judge(document(base + "bb")).claim, kOther);
  attribution.reported({base + "b"});
  EXPECT_EQ(attribution.judge(document(base + "b")).claim, kPage);
}

TEST(NavigationAttribution, DownloadsKeepTheirNavigationsJudgement) {
  NavigationAttribution attribution;
  const std::string file = "http://127.0.0.1:18431/download/relatorio.txt";
  // An address no navigation went to has no start, which is distinct from a start by another
  // document.
  EXPECT_FALSE(attribution.start_of(file).has_value());
  attribution.went_ahead(clicked(file), attribution.judge(clicked(file)));
  EXPECT_EQ(attribution.start_of(file)->initiator(), Initiator::OtherDocument);
  EXPECT_EQ(attribution.start_of(file)->activation, Activation::User);
  attribution.reported({file});
  attribution.went_ahead(document(file), attribution.judge(document(file)));
  // Two navigations to this address are now recorded and the later one, the page's, is found. The
  // fragment is ignored in the lookup, so "#x" still leads to it.
  EXPECT_EQ(attribution.start_of(file + "#x")->initiator(), Initiator::Page);
}

TEST(DownloadInitiator, TrustsOnlyWhatAPageCannotClaimForAnother) {
  constexpr std::string_view panel = "http://127.0.0.1:18431/panel/orders";
  constexpr std::string_view file = "http://127.0.0.1:18431/download/a.txt";
  struct Case {
    // Not given and empty are separate cases, but neither proves anything about the page: both
    // give OtherDocument unless the source is a blob: of the page's origin.
    std::optional<std::string_view> referrer;
    std::string_view source;
    std::string_view page;
    Initiator expected;
  };
  // The referrer is compared with the page by scheme, host and port, and the place of the file
  // does not count: in the second row it lies on another host and the download is still the
  // page's. For a blob: the origin inside its address is compared instead. In the last row
  // referrer and page are the same text, but an opaque origin matches nothing, not even itself.
  const Case cases[] = {
      // The page names itself, with its full address or its origin alone.
      {"http://127.0.0.1:18431/panel/orders", file, panel, Initiator::Page},
      {"http://127.0.0.1:18431/", "https://cdn.example/a.pdf", panel, Initiator::Page},
      // A frame of another site, or of the same host on another port or scheme.
      {"http://127.0.0.2:18433/frames.html", file, panel, Initiator::OtherDocument},
      {"http://localhost:18431/", file, panel, Initiator::OtherDocument},
      {"https://127.0.0.1:18431/", file, panel, Initiator::OtherDocument},
      // A document that withholds its address.
      {std::nullopt, file, panel, Initiator::OtherDocument},
      {"", file, panel, Initiator::OtherDocument},
      {"not a url", file, panel, Initiator::OtherDocument},
      // A blob: made by the page's own origin, or by another.
      {std::nullopt, "blob:http://127.0.0.1:18431/6f1c", panel, Initiator::Page},
      {std::nullopt, "blob:http://127.0.0.2:18433/6f1c", panel, Initiator::OtherDocument},
      {std::nullopt, "blob:null/6f1c", panel, Initiator::OtherDocument},
      // Before the first page, or on an opaque one, nothing is the page's.
      {"http://127.0.0.1:18431/", file, "", Initiator::OtherDocument},
      {"data:text/html,x", file, "data:text/html,x", Initiator::OtherDocument},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::download_initiator(c.referrer, c.source, c.page), c.expected)
        << c.referrer.value_or("(none)") << " " << c.source << " on " << c.page;
  }
}

TEST(NavigationReports, AreReadOnlyFromAWindowsOwnTopLevelDocument) {
  struct Case {
    std::string message;
    // Empty when the message must be rejected. An empty string is something else: a well-formed
    // report whose address is empty, which is accepted as in the second row.
    std::optional<std::string> url;
  };
  // This filler alone has the length of the limit, so the message wrapped around it in the last
  // row exceeds it.
  const std::string huge(shell::kLongestNavigationReport, 'a');
  const Case cases[] = {
      {R"({"top":true,"popup":false,"origin":"http://127.0.0.1:18431","url":"https://entrar.example/","userInitiated":false})",
       "https://entrar.example/"},
      {R"({"top":true,"popup":false,"url":""})", ""},
      // A popup's page runs its opener's scripts: its reports are not the opener's.
      {R"({"top":true,"popup":true,"url":"https://entrar.example/"})", std::nullopt},
      {R"({"top":false,"popup":false,"url":"https://entrar.example/"})", std::nullopt},
      // Anything but the script's own shape.
      {R"({"top":"true","popup":false,"url":"https://entrar.example/"})", std::nullopt},
      {R"({"top":true,"url":"https://entrar.example/"})", std::nullopt},
      {R"({"top":true,"popup":false,"url":42})", std::nullopt},
      {R"({"top":true,"popup":false})", std::nullopt},
      {R"([true,false,"https://entrar.example/"])", std::nullopt},
      {R"("https://entrar.example/")", std::nullopt},
      {"{\"top\":true,\"popup\":false,\"url\":\"https://entrar.example/", std::nullopt},
      {"", std::nullopt},
      {R"({"top":true,"popup":false,"url":")" + huge + R"("})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto report = shell::read_navigation_report(c.message);
    // Stops at the first wrong row, which also guards the dereference of c.url below. The message
    // is cut to 120 characters so that the oversized row does not flood the output.
    ASSERT_EQ(report.has_value(), c.url.has_value()) << c.message.substr(0, 120);
    if (report) {
      EXPECT_EQ(report->url, *c.url);
    }
  }
}

TEST(FetchSchemes, AreTheOnlyOnesAPageReports) {
  // Schemes are passed without their colon.
  for (std::string_view scheme : {"about", "blob", "data", "file", "http", "https"})
    EXPECT_TRUE(shell::is_fetch_scheme(scheme)) << scheme;
  // The match is exact and in lower case: "HTTP" is refused although "http" is accepted, so a
  // caller has to pass the scheme already lowered.
  for (std::string_view scheme : {"mailto", "tel", "sms", "whatsapp", "zelvo", "javascript", "ftp", "HTTP", ""})
    EXPECT_FALSE(shell::is_fetch_scheme(scheme)) << scheme;
}

}  // namespace
}  // namespace zelvo::testing
