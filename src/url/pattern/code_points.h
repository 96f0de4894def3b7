#pragma once

// Code point handling for URL patterns. Pattern strings are tokenized and
// matched as sequences of code points, while the rest of the program speaks
// UTF-8, so these conversions sit at the edges of the pattern machinery.

#include <string>
#include <string_view>

namespace zelvo::url::pattern {

// Decodes UTF-8; every ill-formed sequence becomes U+FFFD, as a conversion
// to a scalar value string would do.
std::u32string to_code_points(std::string_view utf8);

// Encodes code points as UTF-8; surrogates and values beyond U+10FFFF become U+FFFD.
std::string to_utf8(std::u32string_view code_points);

// Whether a code point may appear in a group name: ID_Start (first) or
// ID_Continue (later), plus "$", "_" and, after the first, ZWNJ and ZWJ.
bool is_valid_name_code_point(char32_t code_point, bool first);

inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace zelvo::url::pattern
