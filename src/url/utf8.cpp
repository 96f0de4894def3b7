/*
 * Walks a byte string one UTF-8 sequence at a time: the validity check and the repair both step
 * forward by the length that the shared sequence check reports, and the repair moves on a single
 * byte when that length is 0.
 */
#include "url/utf8.h"

namespace zelvo::url {

size_t valid_sequence_length(std::string_view s, size_t i) {
  auto byte = [&](size_t k) -> unsigned { return static_cast<unsigned char>(s[k]); };
  unsigned lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // These limits shut out overlong forms and surrogates: ED A0 80 would encode U+D800, so after
    // ED the second byte stops at 9F.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Has to come before the reads below, which check no bounds themselves.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool is_valid_utf8(std::string_view input) {
  for (size_t i = 0; i < input.size();) {
    size_t length = valid_sequence_length(input, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view input) {
  std::string out;
  out.reserve(input.size() + 8);
  for (size_t i = 0; i < input.size();) {
    size_t length = valid_sequence_length(input, i);
    if (length != 0) {
      out.append(input.substr(i, length));
      i += length;
      continue;
    }
    out += "\xEF\xBF\xBD";
    ++i;
  }
  return out;
}

}  // namespace zelvo::url
