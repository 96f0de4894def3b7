#pragma once

// Escaping for pattern and regular-expression syntax, and the pattern string
// that a part list stands for (what the component getters return).

#include <string>

#include "url/pattern/parser.h"

namespace zelvo::url::pattern {

// Puts a backslash before "+*?:{}()\" so the text reads as fixed text.
std::u32string escape_pattern_string(std::u32string_view input);

// Puts a backslash before the regular-expression syntax characters.
std::u32string escape_regexp_string(std::u32string_view input);

std::u32string generate_pattern_string(const PartList& parts, const PatternOptions& options);

}  // namespace zelvo::url::pattern
