#include "shell/gtk/page/web_view_hooks.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/page/navigation_reports.h"
#include "shell/gtk/page/popup_configuration.h"
#include "shell/gtk/page/popup_marker.h"
#include "shell/gtk/window/web_window.h"
#include "url/url.h"

namespace zelvo::shell::gtk {
namespace {

std::string_view without_fragment(std::string_view address) {
  if (auto hash = address.find('#'); hash != std::string_view::npos) address = address.substr(0, hash);
  return address;
}

std::optional<std::string_view> referrer_of(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (!referrer) return std::nullopt;
  return std::string_view(referrer);
}

// How far back and forward the window's history is searched for a page.
constexpr guint kHistorySearched = 100;

}  // namespace

WebViewHooks::WebViewHooks(WebWindow& window, WebKitWebView* view) : window_(window), view_(view) {
  auto connect = [this, view](const char* signal, GCallback callback) {
    connections_.emplace_back(view, signal, callback, this);
  };
  connect("decide-policy", G_CALLBACK(&WebViewHooks::on_decide_policy));
  connect("create", G_CALLBACK(&WebViewHooks::on_create));
  connect("ready-to-show", G_CALLBACK(&WebViewHooks::on_ready_to_show));
  connect("close", G_CALLBACK(&WebViewHooks::on_close));
  connect("notify::title", G_CALLBACK(&WebViewHooks::on_title));
  connect("load-changed", G_CALLBACK(&WebViewHooks::on_load_changed));
  connect("resource-load-started", G_CALLBACK(&WebViewHooks::on_resource_load_started));
  // A popup's page is its opener's to report; its own view hears nothing.
  if (!window.is_popup()) {
    reports_ = std::make_unique<NavigationReports>(
        window.page_content(), [this](NavigationReport report) { attribution_.reported(std::move(report)); });
  }
}

WebViewHooks::~WebViewHooks() {
  // Navigations still held are refused as they go.
  launches_->alive = false;
  launches_->held.clear();
}

void WebViewHooks::shell_loads(std::string uri) { shell_load_uri_ = std::move(uri); }

std::optional<MainFrameLoad> WebViewHooks::main_load(const char* uri) const {
  return attribution_.main_load(uri ? uri : "");
}

void WebViewHooks::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* hooks = static_cast<WebViewHooks*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      hooks->attribution_.main_load_started();
      return;
    case WEBKIT_LOAD_COMMITTED: {
      const char* uri = webkit_web_view_get_uri(view);
      hooks->page_uri_ = uri ? uri : "";
      hooks->attribution_.main_load_committed(hooks->page_uri_);
      return;
    }
    case WEBKIT_LOAD_REDIRECTED:
    case WEBKIT_LOAD_FINISHED:
      return;
  }
}

void WebViewHooks::on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                                            WebKitURIRequest* request, gpointer self) {
  // The engine names the main frame's main resource for certain: the request
  // of the main frame's load under way.
  if (resource != webkit_web_view_get_main_resource(view)) return;
  const char* uri = webkit_uri_request_get_uri(request);
  static_cast<WebViewHooks*>(self)->attribution_.main_request_started(uri ? uri : "");
}

bool WebViewHooks::in_history(const char* uri) const {
  if (!uri) return false;
  const std::string_view wanted = without_fragment(uri);
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_);
  auto is_wanted = [wanted](WebKitBackForwardListItem* item) {
    const char* address = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    return address && without_fragment(address) == wanted;
  };
  if (is_wanted(webkit_back_forward_list_get_current_item(list))) return true;
  bool found = false;
  for (GList* items : {webkit_back_forward_list_get_back_list_with_limit(list, kHistorySearched),
                       webkit_back_forward_list_get_forward_list_with_limit(list, kHistorySearched)}) {
    for (GList* item = items; item && !found; item = item->next)
      found = is_wanted(WEBKIT_BACK_FORWARD_LIST_ITEM(item->data));
    g_list_free(items);
  }
  return found;
}

bool WebViewHooks::ask_hook(const url::URL& target, NavigationStage stage, Activation activation,
                            Initiator initiator) const {
  const auto& hook = window_.description().on_navigation;
  return hook && hook(NavigationRequest{target, stage, activation, initiator});
}

void WebViewHooks::decide_navigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const char* method = webkit_uri_request_get_http_method(request);
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  const bool redirect = webkit_navigation_action_is_redirect(action);

  NavigationFacts facts;
  facts.url = uri ? uri : "";
  facts.post = method && std::strcmp(method, "POST") == 0;
  facts.activation = webkit_navigation_action_is_user_gesture(action) ? Activation::User : Activation::None;
  if (redirect) {
    facts.source = NavigationSource::Redirect;
    const char* standing_at = webkit_web_view_get_uri(view_);
    facts.main_frame_hop = uri && standing_at && std::strcmp(uri, standing_at) == 0;
  } else if (!shell_load_uri_.empty() && uri && shell_load_uri_ == uri) {
    facts.source = NavigationSource::Shell;
    shell_load_uri_.clear();
  } else if (type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || type == WEBKIT_NAVIGATION_TYPE_RELOAD ||
             type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED) {
    facts.source = NavigationSource::History;
    facts.history_entry = in_history(uri);
  }
  const NavigationJudgement judgement = attribution_.judge(facts);

  auto target = url::URL::parse(facts.url);
  if (!target) {
    webkit_policy_decision_ignore(decision);
    return;
  }

  // A scheme the page cannot report, without a click, from no known
  // document: the page's own only if no other origin is in it.
  if (facts.source == NavigationSource::Document && judgement.claim == NavigationClaim::Unattributed &&
      facts.activation == Activation::None && !is_fetch_scheme(target->scheme())) {
    count_then_decide(HeldLaunch{HeldDecision(decision), *std::move(target), std::string(facts.url),
                                 facts.activation});
    return;
  }

  if (!ask_hook(*target, NavigationStage::Request, judgement.activation, judgement.initiator())) {
    webkit_policy_decision_ignore(decision);
    return;
  }
  attribution_.went_ahead(facts, judgement);

  // The answer to a form asked for again sends the form again: the window's
  // own only after the user said so, a frame's never.
  const bool resends_form = facts.post && !redirect && type != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
  if (resends_form) {
    if (facts.source == NavigationSource::History && facts.history_entry)
      resubmission_.ask(window_.gtk_window(), HeldDecision(decision));
    else
      webkit_policy_decision_ignore(decision);
    return;
  }
  webkit_policy_decision_use(decision);
}

void WebViewHooks::count_then_decide(HeldLaunch launch) {
  if (launches_->held.size() >= kMostHeldLaunches) return;  // refused as it goes
  launches_->held.push_back(std::move(launch));
  if (launches_->counting) return;
  launches_->counting = true;
  NavigationReports::count_foreign_frames(view_, [launches = launches_, this](std::optional<int> foreign) {
    if (!launches->alive) return;
    launches_counted(foreign);
  });
}

void WebViewHooks::launches_counted(std::optional<int> foreign) {
  launches_->counting = false;
  std::vector<HeldLaunch> held = std::exchange(launches_->held, {});
  const Initiator initiator = foreign == 0 ? Initiator::Page : Initiator::OtherDocument;
  for (HeldLaunch& launch : held) {
    const bool allowed = ask_hook(launch.target, NavigationStage::Request, launch.activation, initiator);
    if (allowed) {
      NavigationFacts facts{.url = launch.address, .activation = launch.activation};
      attribution_.went_ahead(facts, NavigationJudgement{initiator == Initiator::Page ? NavigationClaim::Page
                                                                                     : NavigationClaim::Unattributed,
                                                         launch.activation});
    }
    launch.decision.answer(allowed);
  }
}

bool WebViewHooks::decide_page_response(WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  auto target = url::URL::parse(uri ? uri : "");
  if (!target) return false;
  // A response whose start was not seen (or was forgotten) is judged as
  // started by no one the window knows, without the user.
  const auto load = attribution_.main_load(uri);
  const Initiator initiator = load && load->own ? Initiator::Page : Initiator::OtherDocument;
  return ask_hook(*target, NavigationStage::PageResponse, load ? load->activation : Activation::None, initiator);
}

WebViewHooks::Start WebViewHooks::start_of_download(WebKitURIRequest* request) const {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const auto judged = attribution_.start_of(uri ? uri : "");
  if (judged && judged->claim != NavigationClaim::Unattributed) return Start{judged->activation, Initiator::Page};
  const Activation activation = judged ? judged->activation : Activation::None;
  if (!request) return Start{activation, Initiator::OtherDocument};
  return Start{activation, download_initiator(referrer_of(request), uri ? uri : "", page_uri_)};
}

gboolean WebViewHooks::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
  auto* hooks = static_cast<WebViewHooks*>(self);
  auto& window = hooks->window_;
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      if (!window.description().on_navigation) return FALSE;
      hooks->decide_navigation(
          decision,
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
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
      // it is known to be the main frame's navigation.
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
