#pragma once

// The web view's questions to the window's hooks: whether a navigation may
// go on, asked when it starts and again when the response of the window's
// own page arrives, with who started it (shell/window/navigation_initiator.h:
// the page's own reports, the main frame's hops and requests, the window's
// history) and whether the user did; which responses become downloads;
// whether a page's new-window request gets a popup (shown once the engine
// says it is ready, with the geometry the page asked for); the page's title;
// and a page closing its own window (a popup closes; any other window is
// asked to, like its close button asks).
//
// Two kinds of navigation are held while the shell finds out more:
//   - one to a scheme the page cannot report (mailto: and the like), without
//     a click and from no known document: it is the page's own when the
//     page holds no document of another origin (the page is asked to count
//     its frames), another document's otherwise;
//   - one that would send a form again (a reload of a form's answer, or back
//     or forward to one) in the window's own history: the user is asked
//     first. A frame's is refused.
// Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/glib/signal_connection.h"
#include "shell/gtk/page/form_resubmission.h"
#include "shell/gtk/page/held_decision.h"
#include "shell/window.h"
#include "shell/window/navigation_initiator.h"

namespace zelvo::shell::gtk {

class WebWindow;
class NavigationReports;

class WebViewHooks {
 public:
  // Answers the questions of `view`, the web view of `window`, with the hooks
  // of the window's description.
  WebViewHooks(WebWindow& window, WebKitWebView* view);
  ~WebViewHooks();
  WebViewHooks(const WebViewHooks&) = delete;
  WebViewHooks& operator=(const WebViewHooks&) = delete;

  // The shell is about to load `uri` into the view itself (not a page), or
  // to reload the page at `uri`: that navigation and its redirects are the
  // window's own.
  void shell_loads(std::string uri);

  struct Start {
    shell::Activation activation = shell::Activation::None;
    shell::Initiator initiator = shell::Initiator::OtherDocument;
  };
  // Who started the request of a download: what its navigation's start told,
  // or else what its Referer or blob: address tells, without the user.
  Start start_of_download(WebKitURIRequest* request) const;

  // The main frame's load of `uri` as the window judged it; none when the
  // window never let such a navigation go ahead.
  std::optional<shell::MainFrameLoad> main_load(const char* uri) const;
  // The main frame's load under way, once its request has started.
  std::optional<shell::MainFrameLoad> main_load_under_way() const { return attribution_.main_load_under_way(); }
  // Whether the page the view shows is the answer to a form (a POST).
  bool shows_post_result() const { return attribution_.shows_post_result(); }

 private:
  // A navigation to a scheme the page cannot report, held until the page has
  // counted its foreign frames.
  struct HeldLaunch {
    HeldDecision decision;
    url::URL target;
    std::string address;  // as the engine wrote it
    shell::Activation activation = shell::Activation::None;
  };
  struct Launches {
    bool alive = true;
    bool counting = false;
    std::vector<HeldLaunch> held;
  };
  static constexpr std::size_t kMostHeldLaunches = 16;

  void decide_navigation(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
  void count_then_decide(HeldLaunch launch);
  void launches_counted(std::optional<int> foreign);
  bool ask_hook(const url::URL& target, shell::NavigationStage stage, shell::Activation activation,
                shell::Initiator initiator) const;
  bool decide_page_response(WebKitURIRequest* request);
  bool in_history(const char* uri) const;

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest* request,
                                       gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView* view, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_title(GObject*, GParamSpec*, gpointer self);

  WebWindow& window_;
  WebKitWebView* view_;
  std::string page_uri_;        // the page the view shows, once committed
  std::string shell_load_uri_;  // the shell's load that has not started yet
  shell::NavigationAttribution attribution_;
  std::unique_ptr<NavigationReports> reports_;
  std::shared_ptr<Launches> launches_ = std::make_shared<Launches>();
  FormResubmission resubmission_;
  std::vector<SignalConnection> connections_;
};

}  // namespace zelvo::shell::gtk
