#include "shell/gtk/page/frame_privileges.h"

#include <string>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/page/user_scripts.h"
#include "shell_scripts.h"

namespace zelvo::shell::gtk {

namespace {

// True while the top-level document holds the focus itself, not one of its
// frames. Read in the guard's world, where page script cannot shadow
// document.activeElement.
constexpr const char* kTopHoldsFocus =
    "(() => { const e = document.activeElement;"
    " return !(e && ['iframe', 'frame', 'object', 'embed'].includes(e.localName)); })()";

void on_focus_read(GObject* source, GAsyncResult* result, gpointer data) {
  // The request was kept for this answer; it is released here.
  GObjectPtr<WebKitPermissionRequest> request(static_cast<WebKitPermissionRequest*>(data));
  GErrorPtr error;
  GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  if (value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get()))
    webkit_permission_request_allow(request.get());
  else
    webkit_permission_request_deny(request.get());
}

}  // namespace

FramePrivileges::FramePrivileges(WebKitWebView* view, WebKitUserContentManager* content)
    : request_connection_(view, "permission-request", G_CALLBACK(&FramePrivileges::on_permission_request), this) {
  add_user_script(content, scripts::frame_guard_script, ScriptFrames::All, kFrameGuardWorld);
}

gboolean FramePrivileges::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return FALSE;
  // Kept until the page has answered; the engine waits for the decision.
  auto kept = GObjectPtr<WebKitPermissionRequest>::ref(request);
  webkit_web_view_evaluate_javascript(view, kTopHoldsFocus, -1, kFrameGuardWorld, nullptr, nullptr, &on_focus_read,
                                      kept.release());
  return TRUE;
}

}  // namespace zelvo::shell::gtk
