#pragma once

// Each suite reads one web-platform-tests data file from `folder`, runs every
// case and answers its tally. A missing file answers nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::conformance {

struct Tally {
  int passed = 0;
  int failed = 0;
  std::vector<std::string> failures;  // one line per failed case
};

std::optional<Tally> run_url_suite(const std::filesystem::path& folder);         // urltestdata.json
std::optional<Tally> run_idna_suite(const std::filesystem::path& folder);        // IdnaTestV2.json
std::optional<Tally> run_url_pattern_suite(const std::filesystem::path& folder); // urlpatterntestdata.json

}  // namespace zelvo::conformance
