#include "url/percent_encoding.h"

#include <array>

#include "url/code_points.h"

namespace zelvo::url {
namespace {

// One bit per encode set for each byte, built once at compile time so that
// the hot loops of the parser only index a table.
constexpr std::array<unsigned char, 256> make_encode_table() {
  std::array<unsigned char, 256> table{};
  auto mark = [&table](EncodeSet from, std::string_view chars) {
    for (unsigned char c : chars) {
      for (int set = static_cast<int>(from); set <= static_cast<int>(EncodeSet::Component); ++set) {
        table[c] |= static_cast<unsigned char>(1u << set);
      }
    }
  };
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20 || c > 0x7E) {
      table[c] = 0xFF;
    }
  }
  // The fragment and query sets both grow from the C0 control set but not
  // from each other, so their extra bytes are marked one set at a time.
  for (unsigned char c : std::string_view(" \"<>`")) {
    table[c] |= 1u << static_cast<int>(EncodeSet::Fragment);
  }
  for (unsigned char c : std::string_view(" \"#<>")) {
    for (EncodeSet set : {EncodeSet::Query, EncodeSet::SpecialQuery, EncodeSet::Path,
                          EncodeSet::Userinfo, EncodeSet::Component}) {
      table[c] |= static_cast<unsigned char>(1u << static_cast<int>(set));
    }
  }
  table['\''] |= 1u << static_cast<int>(EncodeSet::SpecialQuery);
  for (unsigned char c : std::string_view("?^`{}")) {
    for (EncodeSet set : {EncodeSet::Path, EncodeSet::Userinfo, EncodeSet::Component}) {
      table[c] |= static_cast<unsigned char>(1u << static_cast<int>(set));
    }
  }
  mark(EncodeSet::Userinfo, "/:;=@[\\]|");
  mark(EncodeSet::Component, "$%&+,");
  return table;
}

constexpr std::array<unsigned char, 256> kEncodeTable = make_encode_table();

constexpr char kUpperHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
  return (kEncodeTable[c] >> static_cast<int>(set)) & 1u;
}

void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_encode_set(c, set)) {
    out += '%';
    out += kUpperHex[c >> 4];
    out += kUpperHex[c & 0xF];
  } else {
    out += static_cast<char>(c);
  }
}

void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set) {
  for (unsigned char c : input) {
    append_percent_encoded(out, c, set);
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace zelvo::url
