#pragma once

// The web view's permission requests. Camera and microphone requests go to
// the window's media-permission hook, judged by the top-level page's address;
// the engine denies every other kind, which nobody handles. Main thread only.

#include <webkit2/webkit2.h>

#include "shell/gtk/glib/signal_connection.h"
#include "shell/window.h"

namespace zelvo::shell::gtk {

class MediaPermissions {
 public:
  // `hook` is the window description's; it outlives this object.
  MediaPermissions(WebKitWebView* view, const MediaPermissionHook& hook);
  MediaPermissions(const MediaPermissions&) = delete;
  MediaPermissions& operator=(const MediaPermissions&) = delete;

 private:
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);

  const MediaPermissionHook& hook_;
  SignalConnection request_connection_;
};

}  // namespace zelvo::shell::gtk
