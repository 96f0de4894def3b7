#pragma once

// The two sites that the application serves, parsed once when the
// application starts (as part of the built-in configuration). Every window
// handler and window-switching task keeps a read-only copy.

#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace zelvo {

// The panel's path under the panel origin.
inline constexpr std::string_view kPanelPath = "/panel";

struct Origins {
  url::URL panel_url;       // the panel origin followed by "/panel"
  url::URL backoffice_url;  // the back-office origin as a URL; its text ends in "/"
  url::Origin panel_origin;
  url::Origin backoffice_origin;
};

// Builds the record from two origin texts ("scheme://host[:port]", no path).
// Fails when either text is not a web origin.
Result<Origins> make_origins(std::string_view panel_origin, std::string_view backoffice_origin);

}  // namespace zelvo
