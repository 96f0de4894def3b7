/*
 * Decides the web view's requests for the camera, the microphone and the screen, and answers the
 * pages' queries about the first two. A request takes a round trip: on_permission_request holds on
 * to it and asks the page about its frames, on_delegation_read brings the result back, and decide
 * refuses it, allows it or puts the question whose outcome reaches answered. Meanwhile the
 * documents' own reports arrive through receive and wait in callers_ until decide takes one.
 * asking_ and question_ are set and cleared together, so one question stands at a time. A
 * committed load drops the question and the reports.
 */
#include "shell/gtk/page/media_permissions.h"

#include <string>
#include <utility>

#include "url/url.h"

namespace zelvo::shell::gtk {

namespace {

// Read in the relay's world of the top-level document (page_calls_relay.js).
constexpr const char* kDelegatedExpression = "zelvoCaptureDelegated()";

// A display request masks the other two flags, so the result is either the screen alone or some
// mix of camera and microphone, the same shapes that parse_devices gives for a report.
MediaDevices devices_of(WebKitUserMediaPermissionRequest* request) {
  MediaDevices devices;
  devices.screen = webkit_user_media_permission_is_for_display_device(request);
  devices.camera = !devices.screen && webkit_user_media_permission_is_for_video_device(request);
  devices.microphone = !devices.screen && webkit_user_media_permission_is_for_audio_device(request);
  return devices;
}

// The devices of a call as the relay writes them: "s", or "c" and "m".
std::optional<MediaDevices> parse_devices(std::string_view text) {
  if (text == "s") return MediaDevices{.screen = true};
  if (text == "c") return MediaDevices{.camera = true};
  if (text == "m") return MediaDevices{.microphone = true};
  // The order of the letters is fixed: "cm" is read, "mc" falls through to nothing and receive
  // then drops the report.
  if (text == "cm") return MediaDevices{.camera = true, .microphone = true};
  return std::nullopt;
}

// A document's origin as a page serializes it; nothing for an opaque one.
std::optional<url::Origin> parse_origin(std::string_view text) {
  auto address = url::URL::parse(text);
  if (!address) return std::nullopt;
  url::Origin origin = address->origin();
  // Only text that survives the round trip counts: an address with a path serializes to its
  // shorter origin, differs from the text and is refused.
  if (origin.is_opaque() || origin.serialize() != text) return std::nullopt;
  return origin;
}

void allow(WebKitPermissionRequest* request) { webkit_permission_request_allow(request); }
void deny(WebKitPermissionRequest* request) { webkit_permission_request_deny(request); }

// A request on its way to the page and back for the frames' delegations.
struct DelegationRead {
  // Expires together with the object that holds self_, which is how the callback learns that there
  // is nobody left to decide.
  std::weak_ptr<MediaPermissions*> owner;
  GObjectPtr<WebKitPermissionRequest> request;
  MediaDevices devices;
};

}  // namespace

MediaPermissions::MediaPermissions(WebKitWebView* view, WebKitUserContentManager* content,
                                   const MediaPermissionHook& hook, MediaAnswers& answers)
    : view_(view),
      hook_(hook),
      answers_(answers),
      reports_(content, kCaptureReports,
               [this](const std::vector<std::string_view>& lines) { receive(lines); }),
      request_connection_(view, "permission-request", G_CALLBACK(&MediaPermissions::on_permission_request), this),
      query_connection_(view, "query-permission-state", G_CALLBACK(&MediaPermissions::on_query), this),
      load_connection_(view, "load-changed", G_CALLBACK(&MediaPermissions::on_load_changed), this) {
#ifdef ZELVO_MOCK_CAPTURE_DEVICES
  // Builds for the test bed: the engine's stand-in camera and microphone,
  // on machines that have neither.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
#endif
}

// Refuses the request under question, so that the engine is not left waiting. Requests still out
// at the page are refused by on_delegation_read once self_ has expired.
MediaPermissions::~MediaPermissions() { drop_question(); }

std::optional<url::URL> MediaPermissions::page() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return url::URL::parse(uri ? uri : "");
}

void MediaPermissions::receive(const std::vector<std::string_view>& lines) {
  // "capture", the call's name, its devices, the document's origin; or
  // "settled" and the call's name.
  if (lines.size() == 4 && lines[0] == "capture") {
    auto devices = parse_devices(lines[2]);
    auto origin = parse_origin(lines[3]);
    // The lines are views into the message's text, so the call's name is copied before it is kept.
    // One unreadable part drops the whole report, and a request that depends on it is then
    // refused.
    if (devices && origin) callers_.called(std::string(lines[1]), *origin, *devices, MediaCallers::Clock::now());
  } else if (lines.size() == 2 && lines[0] == "settled") {
    callers_.settled(lines[1]);
  }
}

gboolean MediaPermissions::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                 gpointer data) {
  // FALSE passes the request on undecided; TRUE, further down, claims it and so obliges this class
  // to allow or deny it on every path.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  auto* self = static_cast<MediaPermissions*>(data);
  const MediaDevices devices = devices_of(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  if (!self->hook_ || (!devices.camera && !devices.microphone && !devices.screen)) {
    deny(request);
    return TRUE;
  }
  // Kept until decided; the engine waits for the decision.
  auto* call = new DelegationRead{self->self_, GObjectPtr<WebKitPermissionRequest>::ref(request), devices};
  // From here the callback owns `call`; on_delegation_read puts it in a unique_ptr, which frees it
  // on every return.
  webkit_web_view_evaluate_javascript(view, kDelegatedExpression, -1, kPageCallsWorld, nullptr, nullptr,
                                      &MediaPermissions::on_delegation_read, call);
  return TRUE;
}

void MediaPermissions::on_delegation_read(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<DelegationRead> call(static_cast<DelegationRead*>(data));
  GErrorPtr error;
  GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
  // A page that cannot say counts as one that gave a frame a device: the
  // document that asks must then have reported itself.
  const bool delegated = !(value && jsc_value_is_boolean(value.get()) && !jsc_value_to_boolean(value.get()));
  // The shared pointer keeps only the stored address alive, not the object it points to; that is
  // enough because the object is used at once on the same thread.
  auto owner = call->owner.lock();
  if (!owner) {
    deny(call->request.get());
    return;
  }
  (*owner)->decide(std::move(call->request), call->devices, delegated);
}

// Settles who is asking, then applies the hook, the remembered answers and the question, in that
// order. Whatever is missing on the way ends in a refusal.
void MediaPermissions::decide(GObjectPtr<WebKitPermissionRequest> request, MediaDevices devices, bool delegated) {
  const std::optional<url::URL> top = page();
  // Every request takes its report, so that none is left for a later one.
  std::optional<url::Origin> reported = callers_.take(devices, MediaCallers::Clock::now());
  // With a delegation the requester is the reported document, so no report means no requester.
  // Without one it is the page's own origin, and the report just taken is ignored.
  std::optional<url::Origin> requester = delegated ? std::move(reported)
                                         : top      ? std::optional<url::Origin>(top->origin())
                                                    : std::nullopt;
  // The order of the tests matters: the hook's arguments dereference `top` and `requester`, which
  // the tests before it have shown to be set. A request that comes while a question is up is
  // refused, not queued.
  if (!top || !requester || requester->is_opaque() || !hook_(MediaRequest{*top, *requester, devices}) ||
      question_) {
    deny(request.get());
    return;
  }
  const url::Origin site = top->origin();
  // A remembered "no" holds with or without a delegation. A remembered "yes" settles the matter
  // only without one; otherwise it goes on to the question like an unknown answer.
  switch (answers_.recall(*requester, site, devices)) {
    case MediaAnswer::Blocked:
      deny(request.get());
      return;
    case MediaAnswer::Allowed:
      if (!delegated) {
        allow(request.get());
        return;
      }
      break;
    case MediaAnswer::Unknown:
      break;
  }
  ask(Asking{std::move(request), *requester, site, devices});
}

void MediaPermissions::ask(Asking asking) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  // For a view that is in no window GTK returns the topmost widget, which need not be a window,
  // hence the check before the cast.
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  // The text is made before `asking` is moved from on the next line.
  const std::string text = media_question(asking.requester, asking.devices);
  asking_ = std::move(asking);
  question_ = std::make_unique<MediaQuestion>(parent, text,
                                              [this](MediaQuestion::Answer answer) { answered(answer); });
}

void MediaPermissions::answered(MediaQuestion::Answer answer) {
  // Runs from inside the question's own callback. The request is moved to a local and the question
  // dropped first, so the engine's reaction to the decision finds no question standing.
  std::optional<Asking> asking = std::exchange(asking_, std::nullopt);
  question_.reset();
  if (!asking) return;
  switch (answer) {
    case MediaQuestion::Answer::Allow:
      answers_.remember(asking->requester, asking->page, asking->devices, true);
      allow(asking->request.get());
      return;
    case MediaQuestion::Answer::Block:
      answers_.remember(asking->requester, asking->page, asking->devices, false);
      deny(asking->request.get());
      return;
    case MediaQuestion::Answer::Dismissed:
      // Nothing is remembered here, so the next such request can put the question again.
      deny(asking->request.get());
      return;
  }
}

void MediaPermissions::drop_question() {
  // Destroying the question does not call back, so answered never sees this request and it has to
  // be refused here.
  question_.reset();
  if (auto asking = std::exchange(asking_, std::nullopt)) deny(asking->request.get());
}

gboolean MediaPermissions::on_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  auto* self = static_cast<MediaPermissions*>(data);
  const std::string_view name = webkit_permission_state_query_get_name(query);
  const MediaDevices devices{.camera = name == "camera", .microphone = name == "microphone"};
  if (!devices.camera && !devices.microphone) return FALSE;
  // The engine asks with the top-level page's origin, for a frame too.
  GCharPtr text(webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
  const std::optional<url::Origin> asking = parse_origin(text ? text.get() : "");
  const std::optional<url::URL> top = self->page();
  // Stands when the origin or the page cannot be read, when there is no hook or when the hook says
  // no; only past those tests does a remembered answer count.
  WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
  if (asking && top && self->hook_ && self->hook_(MediaRequest{*top, *asking, devices})) {
    switch (self->answers_.recall(*asking, top->origin(), devices)) {
      case MediaAnswer::Allowed:
        state = WEBKIT_PERMISSION_STATE_GRANTED;
        break;
      case MediaAnswer::Blocked:
        state = WEBKIT_PERMISSION_STATE_DENIED;
        break;
      case MediaAnswer::Unknown:
        state = WEBKIT_PERMISSION_STATE_PROMPT;
        break;
    }
  }
  webkit_permission_state_query_finish(query, state);
  return TRUE;
}

void MediaPermissions::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Until the commit the old page is still the one shown, and a load that fails earlier leaves its
  // question standing.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new page: the old one's question and reports go with it.
  auto* self = static_cast<MediaPermissions*>(data);
  self->drop_question();
  self->callers_ = MediaCallers();
}

}  // namespace zelvo::shell::gtk
