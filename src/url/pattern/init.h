#pragma once

// Processing of URLPatternInit dictionaries: filling components from a base
// URL and canonicalizing them, for patterns and for inputs alike.

#include "base/result.h"
#include "url/pattern/url_pattern.h"

namespace zelvo::url::pattern {

// A pattern keeps its components as written; a URL input is canonicalized.
enum class InitType { Pattern, Url };

// What a component holds before the init and its base URL fill it: nothing
// for a pattern (absent components become "*" later), the empty string for
// an input that is matched.
enum class StartFrom { Nothing, EmptyStrings };

Result<URLPatternInit> process_init(const URLPatternInit& init, InitType type, StartFrom start);

// Escapes pattern syntax, so a base URL's text reads as fixed text.
std::string escape_pattern_text(std::string_view input);

}  // namespace zelvo::url::pattern
