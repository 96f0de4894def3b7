/*
 * Installs the scripts that report the top-level document's navigations, and passes what they post
 * to the listener. The constructor adds the scripts and registers the message handler in the
 * isolated world; from then on on_message parses each message and drops what does not read as a
 * report. count_foreign_frames goes the other way, asking a page's report script for a number and
 * handing it to a callback later.
 */
#include "shell/gtk/page/navigation_reports.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/page/engine_features.h"
#include "shell/gtk/page/popup_marker.h"
#include "shell/gtk/page/user_scripts.h"
#include "shell_scripts.h"

namespace zelvo::shell::gtk {

namespace {

constexpr const char* kReportHandlerName = "zelvoNavigation";
constexpr const char* kNavigationFeature = "NavigationAPI";

std::string report_script() {
  std::string source(scripts::navigation_reports_script);
  constexpr std::string_view kPlaceholder = "__POPUP_MARK__";
  // Puts the popup mark's expression in place of the first placeholder; a script without one is
  // returned unchanged.
  if (auto at = source.find(kPlaceholder); at != std::string::npos)
    source.replace(at, kPlaceholder.size(), popup_mark_expression());
  return source;
}

}  // namespace

Status enable_navigation_reports(WebKitSettings* settings) {
  return set_engine_feature(settings, kNavigationFeature, true);
}

NavigationReports::NavigationReports(WebKitUserContentManager* content, Listener listener)
    : content_(content), listener_(std::move(listener)) {
  // The two scripts differ in reach: hiding the API has to happen in the pages' own world in every
  // frame, while reporting runs in the top-level document and in the isolated world.
  add_user_script(content, scripts::navigation_api_hidden_script, ScriptFrames::All);
  add_user_script(content, report_script(), ScriptFrames::TopOnly, kNavigationReportsWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kReportHandlerName,
                                                                       kNavigationReportsWorld);
  // The part after "::" is the signal's detail, which limits the connection to messages posted to
  // this handler's name.
  const std::string signal = std::string("script-message-received::") + kReportHandlerName;
  message_connection_ = SignalConnection(content, signal.c_str(), G_CALLBACK(&NavigationReports::on_message), this);
}

NavigationReports::~NavigationReports() {
  // Disconnected before the handler is unregistered, so that no message reaches an object on its
  // way out.
  message_connection_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kReportHandlerName,
                                                                         kNavigationReportsWorld);
}

void NavigationReports::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<NavigationReports*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  if (!text) return;
  if (auto report = read_navigation_report(text.get())) self->listener_(*std::move(report));
}

void NavigationReports::count_foreign_frames(WebKitWebView* view,
                                             std::function<void(std::optional<int> foreign)> done) {
  using Done = std::function<void(std::optional<int>)>;
  // Without the typeof test a page that lacks the function would throw; this way it gives -1,
  // which the callback turns into no count.
  constexpr const char* kCount = "typeof zelvoForeignFrames === 'function' ? zelvoForeignFrames() : -1";
  webkit_web_view_evaluate_javascript(
      view, kCount, -1, kNavigationReportsWorld, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes over the heap copy made for the call, so it is freed once `done` has run, also
        // when the evaluation failed.
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        GErrorPtr error;
        GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        std::optional<int> foreign;
        if (value && jsc_value_is_number(value.get())) {
          const int count = jsc_value_to_int32(value.get());
          // Zero is a real count, "no such frames", and stays distinct from none, "could not be
          // read".
          if (count >= 0) foreign = count;
        }
        (*done)(foreign);
      },
      new Done(std::move(done)));
}

}  // namespace zelvo::shell::gtk
