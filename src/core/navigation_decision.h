#pragma once

// What a window does with one navigation: the target's class (where the URL
// belongs) weighed against what the engine tells of how the navigation
// started. Pages in a frame are often another site's; a frame, or a redirect
// or refresh that follows no click, must not reach the desktop's handlers or
// replace the window's page with another site.

#include <cstdint>
#include <string_view>

#include "core/navigation_policy.h"
#include "core/origins.h"
#include "shell/window.h"

namespace zelvo {

enum class NavigationVerdict : uint8_t {
  Load,    // the navigation goes ahead in the window
  Launch,  // refused here; the URL goes to the desktop's default handler
  Switch,  // refused here; the other main window takes the URL
  Refuse,  // dropped; nothing happens
};

// A web page of neither of the application's two sites.
bool is_foreign_site(const url::URL& target, const Origins& origins);

// Before the request goes out (any frame may be asking): the class decides,
// but a URL is handed to the desktop only when the user started the
// navigation; without that it is dropped.
//
// Once the window's own page has its response: a navigation to a foreign
// site that another document (a frame) started does not replace the page.
// It goes to the default browser when the user started it, and is dropped
// otherwise. Everything else loads, as it was allowed to start.
NavigationVerdict decide_navigation(const shell::NavigationRequest& request, RequestingWindow window,
                                    const Origins& origins);

std::string_view to_string(NavigationVerdict verdict);

}  // namespace zelvo
