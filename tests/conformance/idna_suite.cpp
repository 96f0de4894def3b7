// Runs IdnaTestV2.json the way WPT does: each input becomes the host of
// "https://" input "/x", which must fail to parse when the expected output is
// null and must otherwise carry the expected ASCII host.

#include <string>

#include "conformance/suites.h"
#include "conformance/wpt_json.h"
#include "url/url.h"

namespace zelvo::conformance {

std::optional<Tally> run_idna_suite(const std::filesystem::path& folder) {
  std::optional<nlohmann::json> data = read_wpt_json(folder / "IdnaTestV2.json");
  if (!data) return std::nullopt;
  Tally tally;
  for (const nlohmann::json& test : *data) {
    if (!test.is_object()) continue;
    const std::string input = test["input"].get<std::string>();
    // An empty input cannot be told apart from a missing host through the
    // URL parser, so WPT leaves it out.
    if (input.empty()) continue;
    std::optional<zelvo::url::URL> url = zelvo::url::URL::parse("https://" + input + "/x");
    bool ok;
    std::string got = url ? url->href() : std::string("failure");
    if (test["output"].is_null()) {
      ok = !url;
    } else {
      const std::string output = test["output"].get<std::string>();
      ok = url && url->host() == output && url->hostname() == output &&
           url->pathname() == "/x" && url->href() == "https://" + output + "/x";
    }
    if (ok) {
      ++tally.passed;
    } else {
      ++tally.failed;
      tally.failures.push_back("input " + nlohmann::json(input).dump() + ": got " +
                               nlohmann::json(got).dump() + " want " + test["output"].dump());
    }
  }
  return tally;
}

}  // namespace zelvo::conformance
