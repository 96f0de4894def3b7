// libFuzzer target for the URL parser. For any bytes, parsing must not
// crash, and a URL that parses must serialize to an href that parses again
// to the same href: the application stores and compares hrefs, so a URL
// that changes on a second parse would break origin checks and deep links.
// The setters are run too, since they re-enter the parser mid-way.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

using zelvo::url::URL;

namespace {

void check_round_trip(const URL& url, const char* what) {
  const std::string& href = url.href();
  std::optional<URL> again = URL::parse(href);
  if (!again || again->href() != href) {
    std::fprintf(stderr, "%s: href %s re-parses as %s\n", what, href.c_str(),
                 again ? again->href().c_str() : "failure");
    std::abort();
  }
}

void touch_getters(const URL& url) {
  // The getters slice the stored href by offsets; under the sanitizers a
  // wrong offset shows up here.
  volatile size_t sink = 0;
  sink = sink + url.scheme().size() + url.protocol().size() + url.username().size() +
         url.password().size() + url.host().size() + url.hostname().size() + url.port().size() +
         url.pathname().size() + url.search().size() + url.hash().size() +
         url.origin().serialize().size() + url.serialize(true).size();
  (void)sink;
}

void exercise(const URL& url, std::string_view value) {
  touch_getters(url);
  check_round_trip(url, "parse");
  // Every setter with the same value, each on its own copy.
  bool (URL::*setters[])(std::string_view) = {
      &URL::set_protocol, &URL::set_username, &URL::set_password, &URL::set_host,
      &URL::set_hostname, &URL::set_port,     &URL::set_pathname, &URL::set_search,
      &URL::set_hash,     &URL::set_href,
  };
  for (auto setter : setters) {
    URL copy = url;
    (copy.*setter)(value);
    touch_getters(copy);
    check_round_trip(copy, "setter");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The whole input as an absolute URL.
  if (std::optional<URL> url = URL::parse(bytes)) exercise(*url, bytes);

  // The whole input against bases of each kind: special, file with a drive
  // letter, non-special with a host, and an opaque path.
  static const URL bases[] = {
      *URL::parse("https://user:pass@example.org:8080/a/b/c?q=1#f"),
      *URL::parse("file:///C:/dir/file"),
      *URL::parse("sc://host/p/q"),
      *URL::parse("mailto:someone@example.org"),
  };
  for (const URL& base : bases) {
    if (std::optional<URL> url = URL::parse(bytes, &base)) check_round_trip(*url, "relative");
  }

  // "input\x01base": a relative input and a base of the fuzzer's choosing.
  size_t split = bytes.find('\x01');
  if (split != std::string_view::npos) {
    if (std::optional<URL> base = URL::parse(bytes.substr(split + 1))) {
      std::string_view input = bytes.substr(0, split);
      if (std::optional<URL> url = URL::parse(input, &*base)) exercise(*url, input);
    }
  }
  return 0;
}
