#pragma once

// Splits a whole-URL pattern string such as "https://*.example.com/foo/*"
// into the component pattern strings of an init dictionary.

#include <string_view>

#include "base/result.h"
#include "url/pattern/url_pattern.h"

namespace zelvo::url::pattern {

Result<URLPatternInit> parse_constructor_string(std::string_view input);

}  // namespace zelvo::url::pattern
