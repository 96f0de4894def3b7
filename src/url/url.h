#pragma once

// A URL record and parser following the WHATWG URL Standard.
//
// URL is a value type: one serialized string plus component offsets, so a
// copy is one allocation and equality is a string comparison of hrefs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::url {

enum class HostKind : uint8_t {
  None,    // the URL has no host (null host)
  Empty,   // the empty host, e.g. "file:///x"
  Domain,  // an ASCII domain after domain-to-ASCII
  IPv4,
  IPv6,
  Opaque,  // a host of a non-special URL
};

// An origin: either opaque or a (scheme, host, port) tuple.
class Origin {
 public:
  Origin() = default;  // opaque
  static Origin tuple(std::string scheme, std::string host, std::optional<uint16_t> port);

  bool is_opaque() const { return opaque_; }
  const std::string& scheme() const { return scheme_; }
  // Serialized host: a domain, a dotted IPv4 address or a bracketed IPv6 address.
  const std::string& host() const { return host_; }
  // The port, or nothing for the scheme's default port.
  std::optional<uint16_t> port() const { return port_; }

  // The ASCII serialization: "null" for an opaque origin, else
  // scheme "://" host [":" port], no trailing slash.
  std::string serialize() const;

  // Same origin per the HTML Standard: two tuple origins with equal scheme,
  // host and port. Opaque origins are never the same as one another here,
  // because this type does not carry their identity.
  bool is_same_origin(const Origin& other) const;
  bool operator==(const Origin& other) const { return is_same_origin(other); }

 private:
  std::string scheme_;
  std::string host_;
  std::optional<uint16_t> port_;
  bool opaque_ = true;
};

class URL {
 public:
  // The basic URL parser with an optional base. Returns nothing on failure.
  static std::optional<URL> parse(std::string_view input, const URL* base = nullptr);
  static std::optional<URL> parse(std::string_view input, std::string_view base);
  static bool can_parse(std::string_view input, const URL* base = nullptr) {
    return parse(input, base).has_value();
  }

  // Serialization, including the fragment.
  const std::string& href() const { return href_; }
  std::string serialize(bool exclude_fragment = false) const;

  // The scheme without ":" (always lower case), and the URL API getters.
  std::string_view scheme() const;
  std::string protocol() const;  // scheme + ":"
  std::string_view username() const;
  std::string_view password() const;
  std::string host() const;      // hostname [":" port]
  std::string_view hostname() const;
  std::string port() const;      // "" when default or absent
  std::string pathname() const;  // the serialized path
  std::string search() const;    // "" or "?" + query
  std::string hash() const;      // "" or "#" + fragment

  HostKind host_kind() const { return host_kind_; }
  bool has_host() const { return host_kind_ != HostKind::None; }
  bool has_credentials() const { return !username().empty() || !password().empty(); }
  std::optional<uint16_t> port_number() const { return port_; }
  std::optional<std::string_view> query() const;     // without "?"
  std::optional<std::string_view> fragment() const;  // without "#"
  bool has_opaque_path() const { return has_opaque_path_; }
  bool is_special() const;

  Origin origin() const;

  // The URL API setters, through the parser's state overrides. Each returns
  // false when the standard leaves the URL unchanged on that input: the
  // parser answered failure, or the setter does not apply to this URL (a
  // username on a URL without a host, a host on a URL with an opaque path).
  // A setter the parser accepts without a change (a special URL's protocol
  // set to a non-special scheme) returns true, as the parser succeeded.
  bool set_href(std::string_view value);
  bool set_protocol(std::string_view value);
  bool set_username(std::string_view value);
  bool set_password(std::string_view value);
  bool set_host(std::string_view value);
  bool set_hostname(std::string_view value);
  bool set_port(std::string_view value);
  bool set_pathname(std::string_view value);
  bool set_search(std::string_view value);
  bool set_hash(std::string_view value);

  bool operator==(const URL& other) const { return href_ == other.href_; }

 private:
  URL() = default;
  friend class Parser;

  // Offsets into href_. Each component is the half-open range [start, end);
  // a component that is absent is an empty range. The query and fragment
  // offsets point at their "?" and "#", or hold kAbsent.
  static constexpr uint32_t kAbsent = UINT32_MAX;
  std::string href_;
  uint32_t scheme_end_ = 0;  // the ":" after the scheme
  uint32_t username_start_ = 0;
  uint32_t username_end_ = 0;
  uint32_t password_start_ = 0;
  uint32_t password_end_ = 0;
  uint32_t host_start_ = 0;
  uint32_t host_end_ = 0;
  uint32_t path_start_ = 0;  // after the "/." that guards a path starting with "//"
  uint32_t query_start_ = kAbsent;
  uint32_t fragment_start_ = kAbsent;
  std::optional<uint16_t> port_;
  HostKind host_kind_ = HostKind::None;
  bool has_opaque_path_ = false;
};

}  // namespace zelvo::url
