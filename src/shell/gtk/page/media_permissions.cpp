#include "shell/gtk/page/media_permissions.h"

#include "url/url.h"

namespace zelvo::shell::gtk {

MediaPermissions::MediaPermissions(WebKitWebView* view, const MediaPermissionHook& hook)
    : hook_(hook),
      request_connection_(view, "permission-request", G_CALLBACK(&MediaPermissions::on_permission_request), this) {}

gboolean MediaPermissions::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                 gpointer self) {
  auto* permissions = static_cast<MediaPermissions*>(self);
  // Only camera and microphone requests are decided here; the engine denies
  // every other kind that nobody handles.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  // The signal names no frame: the page that asks is judged by the URL of the
  // top-level document. A cross-origin frame cannot ask at all unless that
  // document delegates the capability to it (permissions policy).
  const auto& hook = permissions->hook_;
  const char* uri = webkit_web_view_get_uri(view);
  auto page = url::URL::parse(uri ? uri : "");
  if (hook && page && hook(*page))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace zelvo::shell::gtk
