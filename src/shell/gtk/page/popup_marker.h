#pragma once

// Which kind of window a page runs in, as page scripts can tell at document
// start.
//
// The engine builds a popup's page from its opener's page configuration,
// whatever the view was asked for: the popup runs the opener's user scripts
// and posts to the opener's script message handlers, while
// webkit_web_view_get_user_content_manager() still names the content manager
// the view was made with. What the engine does apply per view is the view's
// own settings. So every view carries a mark in its settings: a web feature
// that is on in a popup and off in a window of its own, and that a page sees
// as the presence of a global constructor. A fresh document's globals are
// the engine's until the page's first script runs, so a script injected at
// document start reads the mark before the page can touch it; the window's
// own scripts run only where the mark says "a window of its own".

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvo::shell::gtk {

enum class ViewKind { OwnWindow, Popup };

// Marks `settings` for a view of `kind`. Fails when the engine lacks the
// marking feature: a popup must then not be made.
Status mark_view_settings(WebKitSettings* settings, ViewKind kind);

// A script expression that is true in a page of a popup's view.
std::string_view popup_mark_expression();

// `source` wrapped so that it runs only in a window of its own.
std::string outside_popups(std::string_view source);

// Reads the mark of the page in `view` (in the shell's isolated world, where
// page script cannot shadow it) and calls `done` with whether it says
// "popup"; false also when it cannot be read. Main thread only.
void read_popup_mark(WebKitWebView* view, std::function<void(bool popup)> done);

}  // namespace zelvo::shell::gtk
