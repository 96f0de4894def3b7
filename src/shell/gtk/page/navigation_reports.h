#pragma once

// The window's top-level document telling the shell, for certain, which
// navigations are its own (see shell/window/navigation_initiator.h for what
// the shell makes of them).
//
// The engine's Navigation API fires a "navigate" event in the document being
// navigated, before the engine asks the shell about the navigation, and only
// when that document or one of its own origin started it. The API is turned
// on for every view (an optional engine feature) and hidden from the pages'
// own world in every document (navigation_api_hidden.js); a script in a
// world of its own (navigation_reports.js) listens in the top-level document
// and posts each report to a handler registered only in that world, which
// page script cannot reach or imitate. The engine gives a popup's page its
// opener's scripts and handler: a popup's reports say so and are dropped.
// Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "base/result.h"
#include "shell/gtk/glib/signal_connection.h"
#include "shell/window/navigation_initiator.h"

namespace zelvo::shell::gtk {

// The isolated script world of the navigation reports.
inline constexpr const char* kNavigationReportsWorld = "zelvo-navigation";

// Turns the engine's Navigation API on in `settings`. Fails when the engine
// lacks it: the shell could not tell a page's navigations from its frames'.
Status enable_navigation_reports(WebKitSettings* settings);

class NavigationReports {
 public:
  using Listener = std::function<void(NavigationReport report)>;

  // Adds the scripts to `content` and hands each report of a window's own
  // top-level document to `listener`.
  NavigationReports(WebKitUserContentManager* content, Listener listener);
  ~NavigationReports();
  NavigationReports(const NavigationReports&) = delete;
  NavigationReports& operator=(const NavigationReports&) = delete;

  // Counts the frames, at any depth, of the page in `view` whose document
  // its top-level document cannot reach (another origin's, a sandboxed or an
  // opaque one), and calls `done` with the count; none when it cannot be
  // read (the page has gone, or runs no report script).
  static void count_foreign_frames(WebKitWebView* view, std::function<void(std::optional<int> foreign)> done);

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* content_;
  Listener listener_;
  SignalConnection message_connection_;
};

}  // namespace zelvo::shell::gtk
