#pragma once

// The URL Standard's "domain to ASCII" with beStrict false: UTS #46 ToASCII
// with CheckHyphens, UseSTD3ASCIIRules, VerifyDnsLength and
// Transitional_Processing off, CheckBidi and CheckJoiners on.

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::url {

// `domain` is UTF-8. Answers the ASCII domain, or nothing on failure
// (including an empty result).
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace zelvo::url
