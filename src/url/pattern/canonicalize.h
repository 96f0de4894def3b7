#pragma once

// Canonicalization of URL pattern components: each function answers the
// component as the URL parser would serialize it, by running the value
// through a dummy URL's setters, or an error when the parser refuses it.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvo::url::pattern {

bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme as a string; empty for the others.
std::string_view default_port(std::string_view scheme);

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol = std::nullopt);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace zelvo::url::pattern
