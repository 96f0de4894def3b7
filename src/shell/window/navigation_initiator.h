#pragma once

// Which document started a navigation, judged from what the engine hands
// over: the request's Referer and the kind of navigation. The engine names
// no frame; a Referer of the window page's own origin means that page (or a
// frame of its own site) asked. A Referer of another origin means another
// document did. No Referer at all means either the shell itself loading a
// page or a document that hides its address; only the shell's own loads
// (and their redirects) count as the page's.

#include <optional>
#include <string_view>

#include "shell/window.h"

namespace zelvo::shell {

enum class NavigationOrigin : uint8_t {
  Document,  // a document: a link, a form, a script, a refresh
  History,   // a reload, or back or forward through the window's history
  Shell,     // the shell's own load of an address (its first page, a navigate call)
};

// `page_url` is the address of the page that the window shows, empty before
// the first one.
Initiator navigation_initiator(NavigationOrigin origin, std::optional<std::string_view> referrer,
                               std::string_view page_url);

}  // namespace zelvo::shell
