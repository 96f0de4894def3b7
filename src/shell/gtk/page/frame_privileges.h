#pragma once

// What frames of other origins may not do in a window: go full screen or
// take the pointer. The engine's full-screen and pointer-lock requests name
// no frame, so the shell decides with the page's help, and never by changing
// the page's own document (its frames keep the allow and allowfullscreen
// attributes the page gave them):
//   - the frames' guard script (frame_guard.js) runs in an isolated world in
//     every document: a frame of another origin that got full screen or the
//     pointer gives it up at once;
//   - the window follows an element into full screen only once the top-level
//     document has said that the element is its own or a frame's of its own
//     origin (window/window_full_screen.h);
//   - a pointer-lock request is granted only while the top-level document
//     itself holds the focus: the engine asks only for the focused frame's
//     document, and the top-level document's focused element is a frame's
//     element whenever the focus is inside a frame.
// Main thread only.

#include <webkit2/webkit2.h>

#include "shell/gtk/glib/signal_connection.h"

namespace zelvo::shell::gtk {

// The isolated script world of the frames' guard.
inline constexpr const char* kFrameGuardWorld = "zelvo-frame-guard";

class FramePrivileges {
 public:
  // Adds the guard to `content` and decides `view`'s pointer-lock requests.
  FramePrivileges(WebKitWebView* view, WebKitUserContentManager* content);
  FramePrivileges(const FramePrivileges&) = delete;
  FramePrivileges& operator=(const FramePrivileges&) = delete;

 private:
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);

  SignalConnection request_connection_;
};

}  // namespace zelvo::shell::gtk
