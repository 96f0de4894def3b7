#include "shell/gtk/page/web_view_hooks.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/page/popup_configuration.h"
#include "shell/gtk/page/popup_marker.h"
#include "shell/gtk/window/web_window.h"
#include "shell/window/navigation_initiator.h"
#include "url/url.h"

namespace zelvo::shell::gtk {
namespace {

// Requests and responses name one address with and without its fragment.
std::string without_fragment(const char* uri) {
  std::string address = uri ? uri : "";
  if (auto hash = address.find('#'); hash != std::string::npos) address.resize(hash);
  return address;
}

std::optional<std::string_view> referrer_of(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (!referrer) return std::nullopt;
  return std::string_view(referrer);
}

}  // namespace

WebViewHooks::WebViewHooks(WebWindow& window, WebKitWebView* view) : window_(window) {
  auto connect = [this, view](const char* signal, GCallback callback) {
    connections_.emplace_back(view, signal, callback, this);
  };
  connect("decide-policy", G_CALLBACK(&WebViewHooks::on_decide_policy));
  connect("create", G_CALLBACK(&WebViewHooks::on_create));
  connect("ready-to-show", G_CALLBACK(&WebViewHooks::on_ready_to_show));
  connect("close", G_CALLBACK(&WebViewHooks::on_close));
  connect("notify::title", G_CALLBACK(&WebViewHooks::on_title));
  connect("load-changed", G_CALLBACK(&WebViewHooks::on_load_changed));
}

void WebViewHooks::shell_loads(std::string uri) { shell_load_uri_ = std::move(uri); }

void WebViewHooks::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* hooks = static_cast<WebViewHooks*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    hooks->page_uri_ = uri ? uri : "";
  }
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) hooks->shell_load_chain_ = false;
}

bool WebViewHooks::decide_navigation(WebKitNavigationAction* action) {
  const auto& hook = window_.description().on_navigation;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const bool redirect = webkit_navigation_action_is_redirect(action);
  const auto referrer = referrer_of(request);

  NavigationOrigin origin = NavigationOrigin::Document;
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      origin = NavigationOrigin::History;
      break;
    default:
      if (!redirect && !shell_load_uri_.empty() && uri && shell_load_uri_ == uri) {
        // The shell's own load starts; its redirects follow with no Referer.
        origin = NavigationOrigin::Shell;
        shell_load_uri_.clear();
        shell_load_chain_ = true;
      } else if (redirect && shell_load_chain_ && !referrer) {
        origin = NavigationOrigin::Shell;
      }
      break;
  }
  const Activation activation =
      webkit_navigation_action_is_user_gesture(action) ? Activation::User : Activation::None;
  const Initiator initiator = navigation_initiator(origin, referrer, page_uri_);
  auto target = url::URL::parse(uri ? uri : "");
  if (!target) return false;
  if (!hook(NavigationRequest{*std::move(target), NavigationStage::Request, activation, initiator})) return false;
  // Only navigations that go ahead get a response (or become a download);
  // refused ones would only push those out.
  started_.push_back(Started{without_fragment(uri), Start{activation, initiator}});
  if (started_.size() > kStartedKept) started_.pop_front();
  return true;
}

bool WebViewHooks::decide_page_response(WebKitURIRequest* request) {
  const auto& hook = window_.description().on_navigation;
  const char* uri = webkit_uri_request_get_uri(request);
  auto target = url::URL::parse(uri ? uri : "");
  if (!target) return false;
  // A response whose start was not seen (or was forgotten) is judged as
  // started by no one the window knows, without the user.
  NavigationRequest asked{*std::move(target), NavigationStage::PageResponse, Activation::None,
                          Initiator::OtherDocument};
  if (const Started* known = started(without_fragment(uri))) {
    asked.activation = known->start.activation;
    asked.initiator = known->start.initiator;
  }
  return hook(asked);
}

const WebViewHooks::Started* WebViewHooks::started(const std::string& address) const {
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
    if (it->address == address) return &*it;
  }
  return nullptr;
}

WebViewHooks::Start WebViewHooks::start_of_download(WebKitURIRequest* request) const {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (const Started* known = started(without_fragment(uri))) return known->start;
  if (!request) return Start{};
  return Start{Activation::None, navigation_initiator(NavigationOrigin::Document, referrer_of(request), page_uri_)};
}

gboolean WebViewHooks::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
  auto* hooks = static_cast<WebViewHooks*>(self);
  auto& window = hooks->window_;
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      if (!window.description().on_navigation) return FALSE;
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (hooks->decide_navigation(action))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Decided once, in `create`, which every new-window request reaches
      // (window.open goes there directly).
      webkit_policy_decision_use(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // The window's own page is about to be replaced: asked again, now that
      // it is known not to be a frame's navigation.
      if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
          window.description().on_navigation &&
          !hooks->decide_page_response(webkit_response_policy_decision_get_request(response))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // A page the engine cannot show would otherwise be dropped silently.
      if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
          !webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

GtkWidget* WebViewHooks::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto& window = static_cast<WebViewHooks*>(self)->window_;
  const auto& hook = window.description().on_new_window;
  if (!hook) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto target = url::URL::parse(uri ? uri : "");
  if (!target) return nullptr;

  // The requested geometry is known only at ready-to-show; the popup applies
  // it there when its description sets none.
  NewWindowRequest request{*target, std::nullopt, std::nullopt, std::make_shared<PopupConfiguration>(view)};
  auto created = hook(std::move(request));
  auto* popup = dynamic_cast<WebWindow*>(created.get());
  // The engine accepts only a view made from this request; anything else is
  // a refusal.
  if (!popup || !popup->web_view() || popup->opener() != view) return nullptr;
  return GTK_WIDGET(popup->web_view());
}

namespace {

// Shows a popup where its page asked to be.
void show_popup(WebWindow& window) {
  GtkWindow* native = window.gtk_window();
  if (!native) return;
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(window.web_view());
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  if (!window.description().inner_size && geometry.width > 0 && geometry.height > 0)
    gtk_window_resize(native, geometry.width, geometry.height);
  if (!window.description().position && (geometry.x != 0 || geometry.y != 0))
    gtk_window_move(native, geometry.x, geometry.y);
  gtk_widget_show_all(GTK_WIDGET(native));
  gtk_window_present(native);
}

}  // namespace

void WebViewHooks::on_ready_to_show(WebKitWebView* view, gpointer self) {
  auto& window = static_cast<WebViewHooks*>(self)->window_;
  if (!window.gtk_window()) return;
  // The popup's page must carry the popup mark, or the opener's scripts
  // would take it for a window of its own: a popup without it is closed
  // unseen.
  std::weak_ptr<WebWindow> weak = window.weak_from_this();
  read_popup_mark(view, [weak](bool popup) {
    auto window = weak.lock();
    if (!window || !window->gtk_window()) return;
    if (popup)
      show_popup(*window);
    else
      window->destroy();
  });
}

void WebViewHooks::on_close(WebKitWebView*, gpointer self) {
  auto& window = static_cast<WebViewHooks*>(self)->window_;
  // A popup belongs to the page that opened it and may close itself. Any
  // other window belongs to the application: the page's window.close()
  // only asks, as the close button does, and the answer may be no.
  if (window.is_popup())
    window.destroy();
  else
    window.request_close();
}

void WebViewHooks::on_title(GObject*, GParamSpec*, gpointer self) {
  auto& window = static_cast<WebViewHooks*>(self)->window_;
  const auto& hook = window.description().on_title_change;
  if (!hook || !window.web_view()) return;
  const char* title = webkit_web_view_get_title(window.web_view());
  hook(window, title ? std::string(title) : std::string());
}

}  // namespace zelvo::shell::gtk
