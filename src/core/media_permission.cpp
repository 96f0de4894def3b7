#include "core/media_permission.h"

namespace zelvo {

bool allows_media_capture(const Origins& origins, const url::URL& page) {
  // An opaque origin is never the same origin as anything, so pages without
  // a web origin fall through to a refusal.
  const url::Origin origin = page.origin();
  return origin.is_same_origin(origins.panel_origin) || origin.is_same_origin(origins.backoffice_origin);
}

shell::MediaPermissionHook make_media_permission_hook(const Origins& origins) {
  return [origins](const url::URL& page) { return allows_media_capture(origins, page); };
}

}  // namespace zelvo
