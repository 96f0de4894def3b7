#pragma once

// Who may use the camera and the microphone: the top-level pages of the
// panel and back-office sites, and no other page.

#include "core/origins.h"
#include "shell/window.h"
#include "url/url.h"

namespace zelvo {

// True when the page's origin is the panel origin or the back-office origin.
// Every other page (foreign sites, pages without a web origin such as
// "about:blank" or "data:" documents) is refused.
bool allows_media_capture(const Origins& origins, const url::URL& page);

// The hook for the panel and back-office windows; it keeps its own copy of
// the origins record.
shell::MediaPermissionHook make_media_permission_hook(const Origins& origins);

}  // namespace zelvo
