// bench_url_pattern: prints what URL patterns cost. The access check builds
// its two patterns once and then runs test(URL) on every command call, so
// that figure is the one that matters; exec() with groups and expressions
// is measured for comparison.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "url/url.h"
#include "url/pattern/url_pattern.h"

namespace {

using zelvo::url::URL;
using zelvo::url::URLPattern;
using zelvo::url::URLPatternInput;

// Runs `work` until a quarter of a second has passed; answers ns per call.
template <class Work>
double nanoseconds_per_call(Work&& work) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  long calls = 0;
  Clock::duration elapsed{};
  do {
    for (int i = 0; i < 64; ++i) work();
    calls += 64;
    elapsed = Clock::now() - start;
  } while (elapsed < std::chrono::milliseconds(250));
  return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
}

volatile bool sink;

}  // namespace

int main() {
  const std::vector<std::string> urls = {
      "https://zelvo.com.br/panel",
      "https://zelvo.com.br/panel/orders/123?tab=items#top",
      "https://backoffice.zelvo.com.br/panel",
      "http://zelvo.com.br/panel",
  };
  std::vector<URL> parsed;
  for (const std::string& text : urls) parsed.push_back(*URL::parse(text));

  const double create_ns = nanoseconds_per_call([] {
    auto pattern = URLPattern::create(URLPatternInput(std::string("https://zelvo.com.br/*")));
    sink = pattern.ok();
  });
  std::printf("create \"https://zelvo.com.br/*\": %.0f ns\n", create_ns);

  const URLPattern access = URLPattern::create(URLPatternInput(std::string("https://zelvo.com.br/*"))).value();
  for (const URL& url : parsed) {
    const double ns = nanoseconds_per_call([&] { sink = access.test(url); });
    std::printf("test(URL) %-55s %s %.0f ns\n", url.href().c_str(), access.test(url) ? "match   " : "no match", ns);
  }
  const double string_ns = nanoseconds_per_call([&] { sink = access.test(URLPatternInput(urls[1])).value(); });
  std::printf("test(string) with parsing, %s: %.0f ns\n", urls[1].c_str(), string_ns);

  const URLPattern grouped =
      URLPattern::create(URLPatternInput(std::string("https://:sub.zelvo.com.br/panel/:section/(\\d+)"))).value();
  const URLPatternInput input(std::string("https://app.zelvo.com.br/panel/orders/123"));
  const double exec_ns = nanoseconds_per_call([&] { sink = grouped.exec(input).value().has_value(); });
  std::printf("exec() with named and expression groups: %.0f ns\n", exec_ns);
  return 0;
}
