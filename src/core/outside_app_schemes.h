#pragma once

// Non-web schemes whose URLs the application hands to the desktop instead of
// loading them. The navigation policy and the open-outside command read this
// one list, so a scheme is either accepted by both or by neither.

#include <algorithm>
#include <array>
#include <string_view>

namespace zelvo {

inline constexpr std::array<std::string_view, 4> kOutsideAppSchemes = {"mailto", "tel", "sms", "whatsapp"};

// Whole-string, case-sensitive: the URL parser has already lowered the scheme.
inline bool is_outside_app_scheme(std::string_view scheme) {
  return std::find(kOutsideAppSchemes.begin(), kOutsideAppSchemes.end(), scheme) != kOutsideAppSchemes.end();
}

inline bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace zelvo
