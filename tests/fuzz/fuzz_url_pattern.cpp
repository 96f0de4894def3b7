// libFuzzer target for URL patterns: builds a pattern from arbitrary bytes,
// in string form or as a dictionary, and matches arbitrary inputs against
// it. Besides crashes, hangs and sanitizer reports it checks that the fast
// match used by the access check agrees with the full standard path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "url/pattern/url_pattern.h"

namespace {

using zelvo::url::URL;
using zelvo::url::URLPattern;
using zelvo::url::URLPatternInit;
using zelvo::url::URLPatternInput;

// Fields are separated by NUL bytes; missing fields are absent.
std::vector<std::string> split_fields(std::string_view data) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = data.find('\0', start);
    fields.emplace_back(data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

URLPatternInit init_from(const std::vector<std::string>& fields, size_t first, uint8_t present) {
  URLPatternInit init;
  std::optional<std::string>* slots[] = {&init.protocol, &init.username, &init.password, &init.hostname,
                                         &init.port,     &init.pathname, &init.search,   &init.hash};
  for (size_t i = 0; i < 8; ++i) {
    if ((present >> i) & 1) *slots[i] = first + i < fields.size() ? fields[first + i] : std::string();
  }
  return init;
}

void match_everything(const URLPattern& pattern, const std::vector<std::string>& inputs,
                      const URLPatternInit& init_input) {
  for (const std::string& input : inputs) {
    auto executed = pattern.exec(URLPatternInput(input));
    auto tested = pattern.test(URLPatternInput(input));
    if (!executed.ok() || !tested.ok() || executed->has_value() != *tested) std::abort();
    if (auto url = URL::parse(input)) {
      // The access check's match must agree with the standard's.
      if (pattern.test(*url) != executed->has_value()) std::abort();
    }
  }
  ignore_failure(pattern.exec(URLPatternInput(init_input)));
  if (!inputs.empty()) ignore_failure(pattern.exec(URLPatternInput(inputs[0]), "https://example.com/a/b"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const uint8_t present = data[1];
  const std::vector<std::string> fields =
      split_fields(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  zelvo::url::URLPatternOptions options;
  options.ignore_case = (mode & 2) != 0;

  std::optional<zelvo::Result<URLPattern>> created;
  size_t next_field = 0;
  if ((mode & 1) == 0) {
    // String form: pattern, optional base URL, then inputs.
    std::optional<std::string_view> base;
    if ((mode & 4) != 0 && fields.size() > 1) base = fields[1];
    created.emplace(URLPattern::create(URLPatternInput(fields[0]), base, options));
    next_field = base ? 2 : 1;
  } else {
    // Dictionary form: up to eight components chosen by `present`, an
    // optional base URL, then inputs.
    URLPatternInit init = init_from(fields, 0, present);
    next_field = 8;
    if ((mode & 4) != 0 && fields.size() > 8) {
      init.base_url = fields[8];
      next_field = 9;
    }
    created.emplace(URLPattern::create(URLPatternInput(init), std::nullopt, options));
  }
  if (!created->ok()) return 0;
  const URLPattern& pattern = created->value();
  (void)pattern.has_regexp_groups();

  std::vector<std::string> inputs;
  for (size_t i = next_field; i < fields.size(); ++i) inputs.push_back(fields[i]);
  const URLPatternInit init_input = init_from(fields, next_field, static_cast<uint8_t>(present ^ 0xFF));
  match_everything(pattern, inputs, init_input);

  // Matching inputs that the pattern itself suggests reaches the deeper
  // paths of its expressions, which random inputs rarely do.
  const std::string suggested = pattern.protocol() + "://" + pattern.hostname() + pattern.pathname();
  match_everything(pattern, {suggested}, URLPatternInit{});
  return 0;
}
