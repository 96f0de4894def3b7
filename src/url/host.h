#pragma once

// The URL Standard's host parser and host serializer: domains (through
// domain to ASCII), IPv4 addresses in every form the standard accepts,
// IPv6 addresses, and the opaque hosts of non-special URLs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace zelvo::url {

// A parsed host in its serialized form, as the URL record keeps it.
struct Host {
  HostKind kind = HostKind::None;
  std::string serialized;
};

enum class HostSyntax : unsigned char {
  Special,  // a host of a special URL: a domain or an IP address
  Opaque,   // a host of a non-special URL
};

// The host parser. `input` is UTF-8 and may be percent-encoded. Answers
// nothing on failure.
std::optional<Host> parse_host(std::string_view input, HostSyntax syntax);

// The IPv4 parser on an ASCII domain that ends in a number.
std::optional<uint32_t> parse_ipv4(std::string_view input);

// The IPv6 parser on the text between "[" and "]".
std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input);

std::string serialize_ipv4(uint32_t address);
// Without brackets; the longest run of two or more zero pieces (the first
// one on a tie) is compressed to "::".
std::string serialize_ipv6(const std::array<uint16_t, 8>& address);

// Whether an ASCII domain "ends in a number", so that it must be read as an
// IPv4 address.
bool ends_in_a_number(std::string_view domain);

}  // namespace zelvo::url
