/*
 * Walks the engine's whole feature list for an exact, case-sensitive identifier match and switches
 * that feature on the given settings, stopping at the first match.
 */
#include "shell/gtk/page/engine_features.h"

#include <cstring>
#include <string>

#include "shell/gtk/glib/webkit_handles.h"

namespace zelvo::shell::gtk {

Status set_engine_feature(WebKitSettings* settings, const char* identifier, bool enabled) {
  FeatureListPtr features(webkit_settings_get_all_features());
  for (gsize i = 0, n = webkit_feature_list_get_length(features.get()); i < n; ++i) {
    // Borrowed from the list, so it is valid only while `features` lives.
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::strcmp(webkit_feature_get_identifier(feature), identifier) != 0) continue;
    webkit_settings_set_feature_enabled(settings, feature, enabled);
    return {};
  }
  return make_error(std::string("the web engine has no \"") + identifier + "\" feature");
}

}  // namespace zelvo::shell::gtk
