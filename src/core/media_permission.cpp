#include "core/media_permission.h"

namespace zelvo {

bool allows_media_capture(const Origins& origins, const url::URL& page) {
  // An opaque origin is never the same origin as anything, so pages without
  // a web origin fall through to a refusal.
  const url::Origin origin = page.origin();
  return origin.is_same_origin(origins.panel_origin) || origin.is_same_origin(origins.backoffice_origin);
}

bool may_ask_for_media(const Origins& origins, const shell::MediaRequest& request) {
  return allows_media_capture(origins, request.page) && !request.requester.is_opaque();
}

shell::MediaPermissionHook make_media_permission_hook(const Origins& origins) {
  return [origins](const shell::MediaRequest& request) { return may_ask_for_media(origins, request); };
}

}  // namespace zelvo
