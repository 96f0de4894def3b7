#include "shell/gtk/page/popup_marker.h"

#include <cstring>
#include <memory>
#include <utility>

#include "shell/gtk/glib/webkit_handles.h"
#include "shell/gtk/channel/invoke_channel.h"

namespace zelvo::shell::gtk {

namespace {

// A feature that no page of this application needs, off by default, whose
// only trace in a page is the global constructor of the same name; settings
// apply it to the one page of the view.
constexpr const char* kMarkFeature = "CloseWatcher";
constexpr std::string_view kMarkExpression = "typeof CloseWatcher !== \"undefined\"";

FeaturePtr find_feature(const char* identifier) {
  FeatureListPtr features(webkit_settings_get_all_features());
  for (gsize i = 0, n = webkit_feature_list_get_length(features.get()); i < n; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::strcmp(webkit_feature_get_identifier(feature), identifier) == 0) return FeaturePtr::ref(feature);
  }
  return {};
}

}  // namespace

Status mark_view_settings(WebKitSettings* settings, ViewKind kind) {
  FeaturePtr feature = find_feature(kMarkFeature);
  if (!feature) {
    return make_error(std::string("the web engine has no \"") + kMarkFeature + "\" feature to mark popups with");
  }
  webkit_settings_set_feature_enabled(settings, feature.get(), kind == ViewKind::Popup);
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
