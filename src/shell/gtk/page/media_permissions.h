#pragma once

// The web view's requests for the camera, the microphone and the screen.
//
// The engine's request names no document, only the devices; the shell names
// the one that asks before anyone is asked:
//   - the engine lets a frame of another origin ask only when its container's
//     "allow" attribute gives it the device (permissions policy). When no
//     frame of another origin in the window was given one, the document that
//     asks is certainly of the top-level page's origin;
//   - otherwise it is the document that reported the call just before
//     (page_calls.h), and the request is refused when none did. The user is
//     then asked each time, whatever they answered before, since a frame that
//     works against its page could make its own request pass for the page's.
// The window's hook says whether that document may be asked about at all;
// the user answers "<origem> quer usar a câmera" with "Permitir" or
// "Bloquear", and the application keeps the answer for the run
// (shell/window/media_answers.h), which also answers the pages'
// permission queries. A window without the hook refuses every such request,
// and every other kind of permission request is left to the engine, which
// refuses it. Main thread only.

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/page/media_question.h"
#include "shell/gtk/page/page_calls.h"
#include "shell/window.h"
#include "shell/window/media_answers.h"
#include "shell/window/media_callers.h"

namespace zelvo::shell::gtk {

class MediaPermissions {
 public:
  // `hook` is the window description's and `answers` the application's; both
  // outlive this object. `content` is the window's own content manager.
  MediaPermissions(WebKitWebView* view, WebKitUserContentManager* content, const MediaPermissionHook& hook,
                   MediaAnswers& answers);
  ~MediaPermissions();
  MediaPermissions(const MediaPermissions&) = delete;
  MediaPermissions& operator=(const MediaPermissions&) = delete;

 private:
  // The request that the user is being asked about.
  struct Asking {
    GObjectPtr<WebKitPermissionRequest> request;
    url::Origin requester;
    url::Origin page;
    MediaDevices devices;
  };

  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static gboolean on_query(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_delegation_read(GObject* view, GAsyncResult* result, gpointer call);
  void receive(const std::vector<std::string_view>& lines);
  // Decides a request once the page has said whether a frame of another
  // origin was given a device.
  void decide(GObjectPtr<WebKitPermissionRequest> request, MediaDevices devices, bool delegated);
  void ask(Asking asking);
  void answered(MediaQuestion::Answer answer);
  // Takes the question down, refusing its request.
  void drop_question();
  std::optional<url::URL> page() const;

  WebKitWebView* view_;
  const MediaPermissionHook& hook_;
  MediaAnswers& answers_;
  MediaCallers callers_;
  std::unique_ptr<MediaQuestion> question_;
  std::optional<Asking> asking_;
  // Outlived by the page's answers that are still on their way.
  std::shared_ptr<MediaPermissions*> self_ = std::make_shared<MediaPermissions*>(this);
  PageCallReports reports_;
  SignalConnection request_connection_;
  SignalConnection query_connection_;
  SignalConnection load_connection_;
};

}  // namespace zelvo::shell::gtk
