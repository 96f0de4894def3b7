/*
 * Ties page reports, navigation questions and main-frame loads together by address key, as no
 * other identifier links them. reported queues a key, judge consumes it, and went_ahead records
 * the judgement under the same key. main_request_started then looks that record up and opens the
 * chain, which redirect hops move along until main_load_committed closes it. The steps depend on
 * being called in the order of the engine's signals. Reading a report and naming a download's
 * initiator hold no state.
 */
#include "shell/window/navigation_initiator.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace zelvo::shell {

bool is_fetch_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 6> kFetchSchemes = {"about", "blob", "data", "file", "http", "https"};
  return std::find(kFetchSchemes.begin(), kFetchSchemes.end(), scheme) != kFetchSchemes.end();
}

std::optional<NavigationReport> read_navigation_report(std::string_view message) {
  if (message.size() > kLongestNavigationReport) return std::nullopt;
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next check.
  const auto report = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!report.is_object()) return std::nullopt;
  const auto top = report.find("top");
  const auto popup = report.find("popup");
  const auto url = report.find("url");
  if (top == report.end() || !top->is_boolean() || !top->get<bool>()) return std::nullopt;
  if (popup == report.end() || !popup->is_boolean() || popup->get<bool>()) return std::nullopt;
  if (url == report.end() || !url->is_string()) return std::nullopt;
  return NavigationReport{url->get<std::string>()};
}

std::string NavigationAttribution::key_of(std::string_view url) {
  // Requests, responses and reports name one address with and without its
  // fragment.
  if (auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  if (url.size() <= kLongestKeptAddress) return std::string(url);
  // A 70000-character address becomes its first 65536 characters, then "#70000:" and a hash. The
  // fragment was cut above, so a short key never holds a "#" and cannot equal a shortened one.
  std::string key(url.substr(0, kLongestKeptAddress));
  key += "#" + std::to_string(url.size()) + ":" + std::to_string(std::hash<std::string_view>{}(url));
  return key;
}

void NavigationAttribution::reported(NavigationReport report) {
  reports_.push_back(key_of(report.url));
  if (reports_.size() > kReportsKept) reports_.pop_front();
}

NavigationJudgement NavigationAttribution::judge(const NavigationFacts& facts) {
  const std::string key = key_of(facts.url);
  if (facts.source == NavigationSource::Redirect) {
    // A hop continues a load that was judged when it started: the main
    // frame's, when the view stands at the hop; anything else is a frame's.
    if (facts.main_frame_hop && chain_ && chain_->load.own)
      return NavigationJudgement{NavigationClaim::Page, chain_->load.activation};
    // Hops return before the reports are touched, so a report waiting for its own question
    // survives a redirect in between.
    return NavigationJudgement{NavigationClaim::Unattributed, facts.activation};
  }
  const bool reported = std::find(reports_.begin(), reports_.end(), key) != reports_.end();
  // Cleared whether or not one matched: after a report for A, a question about B uses it up, and a
  // later question about A from a document is Unattributed.
  reports_.clear();
  if (facts.source == NavigationSource::Shell || reported)
    return NavigationJudgement{NavigationClaim::Page, facts.activation};
  if (facts.source == NavigationSource::History && facts.history_entry)
    return NavigationJudgement{NavigationClaim::HistoryEntry, facts.activation};
  return NavigationJudgement{NavigationClaim::Unattributed, facts.activation};
}

void NavigationAttribution::went_ahead(const NavigationFacts& facts, const NavigationJudgement& judgement) {
  std::string key = key_of(facts.url);
  // The chain moves to the hop's address but keeps own and activation from the load's start. Only
  // post follows the hop, so a POST redirected to a GET no longer counts as one. The key is copied
  // here because it is moved into started_ below.
  if (facts.source == NavigationSource::Redirect && facts.main_frame_hop && chain_) {
    chain_->key = key;
    chain_->load.post = facts.post;
  }
  started_.push_back(Started{std::move(key), judgement.claim, judgement.activation, facts.post});
  if (started_.size() > kStartsKept) started_.pop_front();
}

const NavigationAttribution::Started* NavigationAttribution::newest(const std::string& key) const {
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

MainFrameLoad NavigationAttribution::resolve(const std::string& key) const {
  const Started* start = newest(key);
  // With no record the load is not own, so later hops of a chain opened from it are judged
  // Unattributed too.
  if (!start) return MainFrameLoad{};
  // The newest navigation to the address decides: a frame's navigation to
  // the same address that came after the page's makes the load another
  // document's, which can only make the window refuse more.
  return MainFrameLoad{start->claim != NavigationClaim::Unattributed, start->activation, start->post};
}

// Dropping the chain keeps hops of the new load from inheriting the previous load's ownership
// before main_request_started opens its own chain.
void NavigationAttribution::main_load_started() { chain_.reset(); }

void NavigationAttribution::main_request_started(std::string_view url) {
  std::string key = key_of(url);
  MainFrameLoad load = resolve(key);
  chain_ = MainChain{std::move(key), load};
}

std::optional<MainFrameLoad> NavigationAttribution::main_load(std::string_view url) const {
  const std::string key = key_of(url);
  if (chain_ && chain_->key == key) return chain_->load;
  // Tells an address with no remembered start, which gives nothing, from one whose start was
  // Unattributed, which gives a load that is not own.
  if (!newest(key)) return std::nullopt;
  return resolve(key);
}

std::optional<MainFrameLoad> NavigationAttribution::main_load_under_way() const {
  if (!chain_) return std::nullopt;
  return chain_->load;
}

void NavigationAttribution::main_load_committed(std::string_view url) {
  // Must run before the chain is reset, since main_load prefers the chain's post flag to the one
  // recorded at the start. An address it knows nothing of counts as no POST result.
  const auto load = main_load(url);
  shows_post_result_ = load && load->post;
  chain_.reset();
}

std::optional<NavigationJudgement> NavigationAttribution::start_of(std::string_view url) const {
  const Started* start = newest(key_of(url));
  if (!start) return std::nullopt;
  return NavigationJudgement{start->claim, start->activation};
}

Initiator download_initiator(std::optional<std::string_view> referrer, std::string_view source_url,
                             std::string_view page_url) {
  auto page = url::URL::parse(page_url);
  if (!page) return Initiator::OtherDocument;
  // Opaque origins (a data: or sandboxed document) are never the same as
  // anything, so such a page counts as another document too.
  const url::Origin own = page->origin();
  // Tested before the referrer, so a blob: of the page's own origin counts as the page's even when
  // the referrer is withheld.
  if (auto source = url::URL::parse(source_url); source && source->scheme() == "blob" &&
                                                  source->origin().is_same_origin(own))
    return Initiator::Page;
  if (!referrer || referrer->empty()) return Initiator::OtherDocument;
  auto from = url::URL::parse(*referrer);
  return from && from->origin().is_same_origin(own) ? Initiator::Page : Initiator::OtherDocument;
}

}  // namespace zelvo::shell
