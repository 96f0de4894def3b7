#pragma once

// UTF-8 checks for the parser's input. The standard parses strings of
// Unicode scalar values; input bytes that are not UTF-8 are first turned into
// U+FFFD, as a browser does when it converts text to a USVString.

#include <string>
#include <string_view>

namespace zelvo::url {

// Length of the valid UTF-8 sequence that starts at byte `i` of `s`, or 0
// when the bytes there do not start one (a stray continuation byte, an
// overlong form, a surrogate, a value above U+10FFFF or a cut-off sequence).
size_t valid_sequence_length(std::string_view s, size_t i);

bool is_valid_utf8(std::string_view input);

// `input` with each byte that is not part of a valid sequence replaced by
// U+FFFD.
std::string replace_invalid_utf8(std::string_view input);

}  // namespace zelvo::url
