// Runs urltestdata.json the way WPT's url-constructor and url-origin tests
// do: `new URL(input, base)` must throw for a "failure" case, and otherwise
// every URL API getter must answer the expected text.

#include <string>

#include "conformance/suites.h"
#include "conformance/wpt_json.h"
#include "url/url.h"
#include "url/www_form_urlencoded.h"

namespace zelvo::conformance {
namespace {

using nlohmann::json;
using zelvo::url::URL;

// Builds the label of a failure line. Values are dumped as JSON, which keeps control characters
// and quotes escaped and the failure on one line.
std::string describe(const json& test) {
  std::string text = "input " + test["input"].dump();
  if (!test["base"].is_null()) text += " base " + test["base"].dump();
  return text;
}

// Compares one getter; answers a description of the mismatch, if any.
void check(std::string& mismatches, const char* name, const std::string& actual,
           const json& test) {
  // A getter the entry gives no value for is not compared, so an entry without "origin", for
  // example, can still pass.
  if (!test.contains(name)) return;
  const std::string expected = test[name].get<std::string>();
  if (actual != expected) {
    mismatches += std::string(" ") + name + ": got " + json(actual).dump() + " want " +
                  json(expected).dump() + ";";
  }
}

}  // namespace

// Parses each entry's input, with its base if there is one, and collects every difference in one
// string, so that a failing case reports all its wrong getters together.
std::optional<Tally> run_url_suite(const std::filesystem::path& folder) {
  std::optional<json> data = read_wpt_json(folder / "urltestdata.json");
  if (!data) return std::nullopt;
  Tally tally;
  for (const json& test : *data) {
    if (!test.is_object()) continue;
    const std::string input = test["input"].get<std::string>();
    std::optional<URL> url;
    if (test["base"].is_null()) {
      url = URL::parse(input);
    } else {
      url = URL::parse(input, test["base"].get<std::string>());
    }
    const bool expect_failure = test.value("failure", false);
    // Also serves as the verdict: empty means passed. Each branch that finds a problem must
    // therefore add some text.
    std::string mismatches;
    if (expect_failure) {
      if (url) mismatches = " parsed as " + json(url->href()).dump() + " but must fail;";
    } else if (!url) {
      mismatches = " failed to parse;";
    } else {
      check(mismatches, "href", url->href(), test);
      check(mismatches, "protocol", url->protocol(), test);
      check(mismatches, "username", std::string(url->username()), test);
      check(mismatches, "password", std::string(url->password()), test);
      check(mismatches, "host", url->host(), test);
      check(mismatches, "hostname", std::string(url->hostname()), test);
      check(mismatches, "port", url->port(), test);
      check(mismatches, "pathname", url->pathname(), test);
      check(mismatches, "search", url->search(), test);
      check(mismatches, "hash", url->hash(), test);
      check(mismatches, "origin", url->origin().serialize(), test);
      // The query makes a round trip through the form parser and serializer, so the text may
      // differ from the query itself: `q=a%20b` is read as "a b" and written as `q=a+b`. A URL
      // without a query gives an empty string.
      check(mismatches, "searchParams",
            url::serialize_form_urlencoded(url::parse_form_urlencoded(url->query().value_or(""))),
            test);
    }
    if (mismatches.empty()) {
      ++tally.passed;
    } else {
      ++tally.failed;
      tally.failures.push_back(describe(test) + ":" + mismatches);
    }
  }
  return tally;
}

}  // namespace zelvo::conformance
