#pragma once

// Who started a navigation of a window's view, from what the engine tells
// for certain, never from the Referer (which a page may withhold).
//
// The engine asks about every navigation of a view, the main frame's and its
// frames' alike, without saying which frame navigates. Three signals are
// certain:
//   - the page's own report: the window's top-level document listens, in a
//     script world of its own, for the engine's "navigate" event, which fires
//     in the document being navigated and only when that document, or one of
//     its own origin (as powerful as itself), started the navigation; the
//     report reaches the shell before the engine's question about it. A
//     frame's own navigation, a frame's first load and a navigation that
//     another origin started are never reported;
//   - a redirect hop of the main frame's load: the view already stands at the
//     hop's address (a frame's hop leaves it alone);
//   - the main frame's request: the engine names the main frame's main
//     resource when its request starts, and its response.
// A navigation that the page reported, the shell's own load and the hops of
// either are the window's page's own (Initiator::Page). Everything else is
// another document's (a frame, or another origin); when it turns out to be
// the main frame's, the window judges it again at its response. Back,
// forward and reload go to pages the window has shown: the main frame's
// belong to the window, but, as a frame's look the same, they are never sent
// elsewhere.
//
// Pure code: the backend feeds it the engine's signals in the order they come.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/window.h"

namespace zelvo::shell {

// The fetch standard's fetch schemes ("about", "blob", "data", "file",
// "http", "https"; lower case, no colon): the only navigations the page can
// report. A navigation to any other scheme (mailto:, tel:, a custom one) is
// never reported.
bool is_fetch_scheme(std::string_view scheme);

// What the window's top-level document reported of a navigation that it (or
// a document of its own origin) is about to make in the main frame.
struct NavigationReport {
  std::string url;
};

// The longest report message read; a larger one is dropped.
inline constexpr std::size_t kLongestNavigationReport = 4 * 1024 * 1024;

// Reads a report message of the page's script (navigation_reports.js): a
// JSON object with "top": true, "popup": false and the address in "url". A
// report from a popup's page (which runs its opener's scripts), from a
// frame, or in any other shape is none.
std::optional<NavigationReport> read_navigation_report(std::string_view message);

// How the engine's question about a navigation came about.
enum class NavigationSource : uint8_t {
  Shell,     // the shell's own load of an address: the first page, a navigate call, a retry
  History,   // back, forward or reload
  Redirect,  // a hop of a navigation under way
  Document,  // a link, a form, a script or a refresh in some document
};

// One question of the engine about a navigation.
struct NavigationFacts {
  std::string_view url;
  NavigationSource source = NavigationSource::Document;
  Activation activation = Activation::None;
  bool post = false;
  // Redirect: the view already stands at `url`, as it does only for the main
  // frame's hops.
  bool main_frame_hop = false;
  // History: `url` is one of the pages of the window's own history (the
  // page it shows, or one back or forward).
  bool history_entry = false;
};

// What a navigation was judged to be when it started.
enum class NavigationClaim : uint8_t {
  Page,          // the window's page's own: routed as the window's
  HistoryEntry,  // back, forward or reload to a page of the window's history: its own, but never routed
  Unattributed,  // a frame's, or another origin's: never routed
};

struct NavigationJudgement {
  NavigationClaim claim = NavigationClaim::Unattributed;
  Activation activation = Activation::None;

  // The initiator the window's hooks are told about.
  Initiator initiator() const {
    return claim == NavigationClaim::Page ? Initiator::Page : Initiator::OtherDocument;
  }
};

// The main frame's load of an address, as far as the window knows it.
struct MainFrameLoad {
  // The window took the load as its own: the page's own navigation, the
  // shell's load, its history, or a hop of one of them.
  bool own = false;
  Activation activation = Activation::None;
  // The request that is (or was last) under way is a POST.
  bool post = false;
};

class NavigationAttribution {
 public:
  // The page reports at most this many navigations that its engine has not
  // asked about yet; older ones are forgotten.
  static constexpr std::size_t kReportsKept = 8;
  // Navigations remembered from their start until their request or response.
  static constexpr std::size_t kStartsKept = 64;
  // Addresses longer than this are remembered by their start, length and a
  // digest.
  static constexpr std::size_t kLongestKeptAddress = 64 * 1024;

  // The window's top-level document reported a navigation.
  void reported(NavigationReport report);

  // Judges the navigation the engine asks about. Every question that is not
  // a redirect hop consumes the reports made before it: a report is good for
  // the question that follows it, and only with the same address.
  NavigationJudgement judge(const NavigationFacts& facts);
  // The navigation judged so went ahead.
  void went_ahead(const NavigationFacts& facts, const NavigationJudgement& judgement);

  // The main frame starts a new load (none of its earlier ones goes on).
  void main_load_started();
  // The main frame's load sends its first request, for `url`: which of the
  // navigations that went ahead it is. A navigation that another document
  // started to the same address just as well counts as that other
  // document's.
  void main_request_started(std::string_view url);
  // The main frame's load of `url`: its own load under way (or its last
  // hop), or, for a load that sent no request of its own, the navigation
  // that went ahead to that address last. None when the window never let
  // such a navigation go ahead.
  std::optional<MainFrameLoad> main_load(std::string_view url) const;
  // The main frame's load under way, once its request has started.
  std::optional<MainFrameLoad> main_load_under_way() const;
  // The main frame now shows `url`.
  void main_load_committed(std::string_view url);
  // Whether the page the main frame shows is the answer to a POST.
  bool shows_post_result() const { return shows_post_result_; }

  // How the navigation that asked for `url` last was judged, for a download
  // that its response turned into.
  std::optional<NavigationJudgement> start_of(std::string_view url) const;

 private:
  struct Started {
    std::string key;
    NavigationClaim claim = NavigationClaim::Unattributed;
    Activation activation = Activation::None;
    bool post = false;
  };
  struct MainChain {
    std::string key;
    MainFrameLoad load;
  };

  static std::string key_of(std::string_view url);
  const Started* newest(const std::string& key) const;
  MainFrameLoad resolve(const std::string& key) const;

  std::deque<std::string> reports_;  // keys, oldest first
  std::deque<Started> started_;      // oldest first
  std::optional<MainChain> chain_;
  bool shows_post_result_ = false;
};

// Who started a download that no navigation the window judged can account
// for (a link with a download attribute, a frame's first load): the window's
// page when the request names it as its referrer or the address is a blob:
// of the page's own origin, otherwise another document. A page may withhold
// its referrer, never claim another's. `page_url` is the page the window
// shows, empty before the first one.
Initiator download_initiator(std::optional<std::string_view> referrer, std::string_view source_url,
                             std::string_view page_url);

}  // namespace zelvo::shell
