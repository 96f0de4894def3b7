#pragma once

// Fills the page scripts' placeholders with the values that native code knows.
// The scripts are stored with markers in place of the site origins, the app's
// version and the title-bar size; each window gets freshly filled text.

#include <string>
#include <string_view>

#include "url/url.h"

namespace zelvo {

// Replaces every occurrence of placeholder in text by value, scanning left to
// right without overlap; value is inserted as it is, never rescanned. An empty
// placeholder matches nothing.
std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view value);

// The panel bridge script for the panel window: both origins serialized
// (no trailing slash) and the application's version.
std::string fill_panel_bridge_script(const url::Origin& panel, const url::Origin& backoffice,
                                     std::string_view version);

// The title-bar script for a window whose own site is origin.
std::string fill_titlebar_script(const url::Origin& origin);

}  // namespace zelvo
