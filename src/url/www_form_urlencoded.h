#pragma once

// The application/x-www-form-urlencoded parser and serializer, as
// URLSearchParams reads and writes a query.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo::url {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Splits on "&", then on the first "="; "+" reads as a space and
// percent-escapes are decoded.
FormFields parse_form_urlencoded(std::string_view query);

// The inverse: names and values joined with "=" and "&", spaces written as
// "+", everything but ASCII alphanumerics and "*-._" percent-encoded.
std::string serialize_form_urlencoded(const FormFields& fields);

}  // namespace zelvo::url
