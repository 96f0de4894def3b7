// wpt-conformance <folder> [--verbose]
//
// Runs the URL, IDNA and URL Pattern suites over the web-platform-tests data
// in <folder>, prints one tally line per data file, and exits non-zero when
// a suite falls short of its goal. Exits 77 (reported as skipped) when the
// folder does not exist, since the data is not part of this repository.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

#include "conformance/suites.h"

namespace {

constexpr int kSkipped = 77;

struct Suite {
  const char* file;
  std::function<std::optional<zelvo::conformance::Tally>(const std::filesystem::path&)> run;
  // The goal: whether a tally is good enough.
  std::function<bool(const zelvo::conformance::Tally&)> meets_goal;
};

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--verbose") {
      verbose = true;
    } else if (folder.empty()) {
      folder = arg;
    } else {
      std::fprintf(stderr, "usage: wpt-conformance <folder> [--verbose]\n");
      return 2;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: wpt-conformance <folder> [--verbose]\n");
    return 2;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::printf("%s: no such folder, conformance suites skipped\n", folder.c_str());
    return kSkipped;
  }

  using zelvo::conformance::Tally;
  const Suite suites[] = {
      {"urltestdata.json", zelvo::conformance::run_url_suite,
       [](const Tally& t) { return t.failed == 0; }},
      {"IdnaTestV2.json", zelvo::conformance::run_idna_suite,
       [](const Tally& t) { return t.passed * 100 >= (t.passed + t.failed) * 99; }},
      {"urlpatterntestdata.json", zelvo::conformance::run_url_pattern_suite,
       [](const Tally& t) { return t.passed >= 360; }},
  };

  bool all_met = true;
  for (const Suite& suite : suites) {
    std::optional<Tally> tally = suite.run(folder);
    if (!tally) {
      std::printf("%s: missing or unreadable\n", suite.file);
      all_met = false;
      continue;
    }
    std::printf("%s: %d passed, %d failed\n", suite.file, tally->passed, tally->failed);
    if (verbose) {
      for (const std::string& failure : tally->failures) std::printf("  FAIL %s\n", failure.c_str());
    }
    if (!suite.meets_goal(*tally)) {
      std::printf("%s: below its goal\n", suite.file);
      all_met = false;
    }
  }
  return all_met ? 0 : 1;
}
