#pragma once

// Links of the application's own URL scheme ("zelvo://panel/..."), mapped to
// pages at or under the panel URL. A link can never lead anywhere else.

#include <optional>
#include <string_view>

#include "shell/services.h"
#include "url/url.h"

namespace zelvo {

// The one URL scheme that the application claims.
inline constexpr std::string_view kDeepLinkScheme = "zelvo";

// The page of the last link in the list that maps to one, or nothing. A link
// maps when it is "zelvo://panel" with a path and query (no user name,
// password or port), and its path, joined to the panel URL's path and
// resolved by the panel URL's rules, stays under that path and origin.
std::optional<url::URL> deep_link_target(const shell::LinkList& links, const url::URL& panel_url);

}  // namespace zelvo
