#include "shell/gtk/page/popup_marker.h"

#include <memory>
#include <utility>

#include "shell/gtk/channel/invoke_channel.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/page/engine_features.h"

namespace zelvo::shell::gtk {

namespace {

// A feature that no page of this application needs, off by default, whose
// only trace in a page is the global constructor of the same name; settings
// apply it to the one page of the view.
constexpr const char* kMarkFeature = "CloseWatcher";
constexpr std::string_view kMarkExpression = "typeof CloseWatcher !== \"undefined\"";

}  // namespace

Status mark_view_settings(WebKitSettings* settings, ViewKind kind) {
  if (auto marked = set_engine_feature(settings, kMarkFeature, kind == ViewKind::Popup); !marked)
    return make_error(marked.error().message + " to mark popups with");
  return {};
}

std::string_view popup_mark_expression() { return kMarkExpression; }

std::string outside_popups(std::string_view source) {
  // A block, not a function: the script's own top-level code stays top-level
  // code of the page (its functions and var names are still globals).
  std::string wrapped = "if (!(" + std::string(kMarkExpression) + ")) {\n";
  wrapped += source;
  wrapped += "\n}\n";
  return wrapped;
}

void read_popup_mark(WebKitWebView* view, std::function<void(bool popup)> done) {
  using Done = std::function<void(bool)>;
  const std::string expression(kMarkExpression);
  webkit_web_view_evaluate_javascript(
      view, expression.c_str(), -1, kShellScriptWorld, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        GErrorPtr error;
        GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        (*done)(value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get()));
      },
      new Done(std::move(done)));
}

}  // namespace zelvo::shell::gtk
