#pragma once

// What a window does with one navigation: the target's class (where the URL
// belongs) weighed against who started the navigation and whether the user
// did. Only the window's own page moves the application: it switches
// windows and hands addresses to the desktop. Frames, and documents of
// other origins that navigate the whole window, never do: what they ask
// for loads where they asked, or nowhere, and reaches the desktop only on
// the user's click.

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

// Before the request goes out:
//   - the window's page navigates itself: the class decides, click or not
//     (the other site's pages switch windows, outside-app schemes and, from
//     the back-office, foreign pages go to the desktop);
//   - any other document: what belongs in the window loads (a frame's page,
//     foreign ones included), the other window's site is dropped (never
//     switched to, never loaded in a frame), an outside-app scheme goes to
//     the desktop only on the user's click.
// Once the window's own page has its response (the engine now says it is
// the main frame's): the page's own navigation loads; another document's
// loads only when it stays on the window's own site (or off the web),
// otherwise it goes to the default browser on the user's click (a foreign
// page) or is dropped.
NavigationVerdict decide_navigation(const shell::NavigationRequest& request, RequestingWindow window,
                                    const Origins& origins);

std::string_view to_string(NavigationVerdict verdict);

}  // namespace zelvo
