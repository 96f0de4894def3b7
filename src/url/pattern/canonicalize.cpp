#include "url/pattern/canonicalize.h"

#include <array>
#include <utility>

#include "url/url.h"

namespace zelvo::url::pattern {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kSpecialSchemes{{
    {"ftp", "21"}, {"file", ""}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"},
}};

// The URL whose setters canonicalize a component: a special URL with a host,
// so every setter applies.
URL dummy_url(std::string_view scheme = "https") {
  auto url = URL::parse(std::string(scheme) + "://dummy.invalid/");
  if (!url) url = URL::parse("https://dummy.invalid/");
  return *url;
}

Error invalid(std::string_view component, std::string_view value) {
  std::string message = "invalid ";
  message.append(component).append(" \"").append(value).append("\"");
  return make_error(std::move(message));
}

// The text of a setter's value with a leading marker, built by appending
// (concatenating onto a literal trips a false -Wrestrict in GCC 12 at -O3).
std::string with_leading(std::string_view marker, std::string_view value) {
  std::string text;
  text.reserve(marker.size() + value.size());
  text.append(marker).append(value);
  return text;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const auto& [name, port] : kSpecialSchemes) {
    if (name == scheme) return true;
  }
  return false;
}

std::string_view default_port(std::string_view scheme) {
  for (const auto& [name, port] : kSpecialSchemes) {
    if (name == scheme) return port;
  }
  return {};
}

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto url = URL::parse(std::string(value) + "://dummy.test");
  if (!url) return invalid("protocol", value);
  return std::string(url->scheme());
}

Result<std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  URL url = dummy_url();
  if (!url.set_username(value)) return invalid("username", value);
  return std::string(url.username());
}

Result<std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  URL url = dummy_url();
  if (!url.set_password(value)) return invalid("password", value);
  return std::string(url.password());
}

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  URL url = dummy_url();
  if (!url.set_hostname(value)) return invalid("hostname", value);
  return std::string(url.hostname());
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
    result.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // The scheme decides which port is the default one and so vanishes. With
  // no scheme known (a pattern's port), or one without a default port (or
  // without a host, like "file"), a non-special scheme stands in, whose
  // ports are all kept: "443*" must stay a pattern for ports such as 4430.
  const std::string_view scheme =
      protocol && is_special_scheme(*protocol) && !default_port(*protocol).empty() ? *protocol : "dummy";
  URL url = dummy_url(scheme);
  if (!url.set_port(value)) return invalid("port", value);
  return url.port();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  const std::string modified = leading_slash ? std::string(value) : with_leading("/-", value);
  URL url = dummy_url();
  if (!url.set_pathname(modified)) return invalid("pathname", value);
  std::string result = url.pathname();
  if (!leading_slash) result.erase(0, std::min<size_t>(2, result.size()));
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  // An opaque path keeps its text and percent-encodes only C0 controls and
  // non-ASCII bytes.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      result.push_back('%');
      result.push_back(kHex[byte >> 4]);
      result.push_back(kHex[byte & 0x0F]);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  URL url = dummy_url();
  // The setter drops one leading "?", so one is given to keep the value whole.
  if (!url.set_search(with_leading("?", value))) return invalid("search", value);
  const std::string search = url.search();
  return search.empty() ? search : search.substr(1);
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  URL url = dummy_url();
  if (!url.set_hash(with_leading("#", value))) return invalid("hash", value);
  const std::string hash = url.hash();
  return hash.empty() ? hash : hash.substr(1);
}

}  // namespace zelvo::url::pattern
