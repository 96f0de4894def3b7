// bench_url <urltestdata.json> [--seconds N] [--json]
//
// Parses every valid input of urltestdata.json (with its base, parsed once
// up front) over and over for a fixed time and prints parses per second.
// The inputs that must fail are left out, so the figure is the cost of
// producing a URL, as the application does for every navigation.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.h"

using zelvo::url::URL;

namespace {

struct Case {
  std::string input;
  std::optional<URL> base;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_url <urltestdata.json> [--seconds N]\n");
    return 2;
  }
  double seconds = 3.0;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
  }
  std::ifstream in(argv[1], std::ios::binary);
  nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
  if (data.is_discarded()) {
    std::fprintf(stderr, "bench_url: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<Case> cases;
  for (const nlohmann::json& test : data) {
    if (!test.is_object() || test.value("failure", false)) continue;
    Case c{test["input"].get<std::string>(), std::nullopt};
    if (!test["base"].is_null()) {
      c.base = URL::parse(test["base"].get<std::string>());
      if (!c.base) continue;
    }
    cases.push_back(std::move(c));
  }

  using Clock = std::chrono::steady_clock;
  size_t parses = 0, parsed = 0;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    for (const Case& c : cases) {
      std::optional<URL> url = URL::parse(c.input, c.base ? &*c.base : nullptr);
      parsed += url.has_value();
      ++parses;
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("inputs: %zu\n", cases.size());
  std::printf("parses: %zu (%zu succeeded) in %.2f s\n", parses, parsed, elapsed);
  std::printf("zelvo parses/s: %.0f\n", parses / elapsed);
  return 0;
}
