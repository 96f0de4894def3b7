#pragma once

// Which window's page sent a call that reached a content manager's handler.
//
// The engine builds a popup's page from its opener's page configuration, so
// the opener's content manager serves the opener and every popup made from
// it (and from those popups): its handler hears them all and is not told
// which one posted. Every call carries a random token of the relay's (see
// invoke_token.h); when several windows share the content manager, each
// page is asked, in the relay's isolated world, whether the call is its own.
// Exactly one can say yes. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelvo::shell::gtk {

class WebWindow;

// Calls `found` with the window among `candidates` whose page sent the call
// of `token`, or with null when none did (the page has gone since). With one
// candidate it is the sender, and `found` runs at once.
void find_invoke_sender(std::vector<std::shared_ptr<WebWindow>> candidates, const std::string& token,
                        std::function<void(std::shared_ptr<WebWindow>)> found);

}  // namespace zelvo::shell::gtk
