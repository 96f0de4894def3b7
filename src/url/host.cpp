#include "url/host.h"

#include <vector>

#include "url/code_points.h"
#include "url/idna.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace zelvo::url {
namespace {

std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// Values above this cannot be part of a valid address whatever their
// position, so the IPv4 number parser stops counting there instead of
// overflowing.
constexpr uint64_t kIpv4NumberCeiling = uint64_t{1} << 40;

// The IPv4 number parser: decimal, "0x"/"0X" hexadecimal, or "0" octal.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // 2.-4. Pick the radix from the prefix and drop the prefix.
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // 5. If input is the empty string, then return (0, true).
  if (input.empty()) return 0;
  // 6.-7. Every code point must be a digit of the radix.
  uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    if (value < kIpv4NumberCeiling) {
      value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    }
  }
  return value;
}

// The opaque-host parser: refuse forbidden host code points, keep the rest
// with C0 controls and non-ASCII percent-encoded.
std::optional<Host> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
  }
  Host host;
  host.kind = input.empty() ? HostKind::Empty : HostKind::Opaque;
  append_percent_encoded(host.serialized, input, EncodeSet::C0Control);
  return host;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  // 1. Let parts be the result of strictly splitting input on ".".
  std::vector<std::string_view> parts = split_on_dots(domain);
  // 2. If the last item in parts is the empty string, drop it, unless it is
  // the only one.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  // 3.-4. A last part of ASCII digits only is a number.
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  // 5. So is one that the IPv4 number parser accepts (the "0x" forms).
  return parse_ipv4_number(last).has_value();
}

std::optional<uint32_t> parse_ipv4(std::string_view input) {
  // 1. Let parts be the result of strictly splitting input on ".".
  std::vector<std::string_view> parts = split_on_dots(input);
  // 2. A trailing dot is allowed: drop the empty last part.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // 3. If parts's size is greater than 4, return failure.
  if (parts.size() > 4) return std::nullopt;
  // 4.-5. Parse every part as an IPv4 number.
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<uint64_t> number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // 7. Every number but the last must fit one byte.
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // 8. The last number fills the bytes that the others left.
  uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  // 9.-10. Put the address together.
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<uint32_t>(address);
}

std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input) {
  // 1.-5. The address, the index of the next piece and the compression point.
  std::array<uint16_t, 8> address{};
  size_t piece_index = 0;
  std::optional<size_t> compress;
  size_t pointer = 0;
  auto at = [&](size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  // 6. If c is ":": the input must start with "::".
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  // 7. While c is not the EOF code point:
  while (at(pointer) != -1) {
    // 7.1. If pieceIndex is 8, the address is too long.
    if (piece_index == 8) return std::nullopt;
    // 7.2. If c is ":", this is the one compression allowed.
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    // 7.3.-7.4. Read up to four hex digits.
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && at(pointer) != -1 && is_ascii_hex_digit(static_cast<char>(at(pointer)))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char>(at(pointer))));
      ++pointer;
      ++length;
    }
    // 7.5. If c is ".", the rest is an embedded IPv4 address.
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      size_t numbers_seen = 0;
      while (at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (at(pointer) == -1 || !is_ascii_digit(static_cast<char>(at(pointer)))) {
          return std::nullopt;
        }
        while (at(pointer) != -1 && is_ascii_digit(static_cast<char>(at(pointer)))) {
          int number = at(pointer) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;  // a leading zero
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    // 7.6. A ":" separates pieces but may not end the input.
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      // 7.7. Anything else is not part of an address.
      return std::nullopt;
    }
    // 7.8.-7.9.
    address[piece_index] = static_cast<uint16_t>(value);
    ++piece_index;
  }
  // 8. Move the pieces after the compression point to the end.
  if (compress) {
    size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 9. Without compression the address needs all eight pieces.
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

std::string serialize_ipv6(const std::array<uint16_t, 8>& address) {
  // Find the first longest run of zero pieces, if any is two or longer.
  size_t best_start = 8, best_length = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // Lower-case hex without leading zeros.
    uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned nibble = (piece >> shift) & 0xF;
      if (nibble != 0 || started || shift == 0) {
        out += kHex[nibble];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

std::optional<Host> parse_host(std::string_view input, HostSyntax syntax) {
  // 1. An IPv6 address in brackets.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    std::optional<std::array<uint16_t, 8>> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return Host{HostKind::IPv6, "[" + serialize_ipv6(*address) + "]"};
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (syntax == HostSyntax::Opaque) return parse_opaque_host(input);
  // 4. Let domain be the result of running UTF-8 decode without BOM on the
  // percent-decoding of input. A byte sequence that is not UTF-8 would turn
  // into U+FFFD there, which domain to ASCII refuses, so it fails here.
  std::string domain = percent_decode(input);
  if (!is_valid_utf8(domain)) return std::nullopt;
  // 5.-6. Let asciiDomain be the result of running domain to ASCII.
  std::optional<std::string> ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  // 7. If asciiDomain contains a forbidden domain code point, return failure.
  for (char c : *ascii_domain) {
    if (is_forbidden_domain_code_point(c)) return std::nullopt;
  }
  // 8. If asciiDomain ends in a number, return the result of IPv4 parsing it.
  if (ends_in_a_number(*ascii_domain)) {
    std::optional<uint32_t> address = parse_ipv4(*ascii_domain);
    if (!address) return std::nullopt;
    return Host{HostKind::IPv4, serialize_ipv4(*address)};
  }
  // 9. Return asciiDomain.
  return Host{HostKind::Domain, std::move(*ascii_domain)};
}

}  // namespace zelvo::url
