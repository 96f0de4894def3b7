#pragma once

// URL Pattern matching following the WHATWG URL Pattern Standard.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "url/url.h"

namespace zelvo::url {

// The URLPatternInit dictionary: every member is optional.
struct URLPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  bool operator==(const URLPatternInit&) const = default;
};

struct URLPatternOptions {
  bool ignore_case = false;
};

// A pattern string or an init dictionary, as the constructor and test/exec take.
using URLPatternInput = std::variant<std::string, URLPatternInit>;

struct URLPatternComponentResult {
  std::string input;
  // Group name to matched text; nothing stands for `undefined`.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct URLPatternResult {
  std::vector<URLPatternInput> inputs;
  URLPatternComponentResult protocol;
  URLPatternComponentResult username;
  URLPatternComponentResult password;
  URLPatternComponentResult hostname;
  URLPatternComponentResult port;
  URLPatternComponentResult pathname;
  URLPatternComponentResult search;
  URLPatternComponentResult hash;
};

class URLPattern {
 public:
  // new URLPattern(input, baseURL, options) and new URLPattern(input, options).
  // A failure carries the TypeError's message.
  static Result<URLPattern> create(const URLPatternInput& input,
                                   std::optional<std::string_view> base_url = std::nullopt,
                                   URLPatternOptions options = {});

  // test()/exec() as the URL API defines them. An error stands for the
  // TypeError that the standard throws (a base URL given with a dictionary).
  Result<bool> test(const URLPatternInput& input,
                    std::optional<std::string_view> base_url = std::nullopt) const;
  Result<std::optional<URLPatternResult>> exec(
      const URLPatternInput& input, std::optional<std::string_view> base_url = std::nullopt) const;

  // Matching an already parsed URL: what the access check uses on every call.
  bool test(const URL& url) const;

  // The component pattern strings, as the getters return them.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  bool has_regexp_groups() const;

  URLPattern(const URLPattern&);
  URLPattern(URLPattern&&) noexcept;
  URLPattern& operator=(const URLPattern&);
  URLPattern& operator=(URLPattern&&) noexcept;
  ~URLPattern();

 private:
  struct Components;
  explicit URLPattern(std::unique_ptr<Components> components);
  std::unique_ptr<Components> components_;
};

}  // namespace zelvo::url
