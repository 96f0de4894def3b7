#pragma once

// Who may be asked for the camera, the microphone and the screen: documents
// in the panel and back-office windows whose top-level page is of the panel
// or the back-office site. The top-level page asks for itself; a frame asks
// only when that page gave it the device (its "allow" attribute, which the
// engine enforces), and the user is asked naming the frame's own origin. No
// other page, and no document without a web origin, is asked about.

#include "core/origins.h"
#include "shell/window.h"
#include "url/url.h"

namespace zelvo {

// True when the page's origin is the panel origin or the back-office origin.
// Every other page (foreign sites, pages without a web origin such as
// "about:blank" or "data:" documents) is refused.
bool allows_media_capture(const Origins& origins, const url::URL& page);

// Whether the user may be asked about `request`: its top-level page is one
// that allows_media_capture admits, and the document that asks has a web
// origin.
bool may_ask_for_media(const Origins& origins, const shell::MediaRequest& request);

// The hook for the panel and back-office windows; it keeps its own copy of
// the origins record.
shell::MediaPermissionHook make_media_permission_hook(const Origins& origins);

}  // namespace zelvo
