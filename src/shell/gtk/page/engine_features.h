#pragma once

// Turning the engine's optional web features on or off for one view: the
// engine applies a view's settings to its pages only, whatever other views
// share its process.

#include <webkit2/webkit2.h>

#include "base/result.h"

namespace zelvo::shell::gtk {

// Sets the feature named `identifier` (as the engine's feature list names
// it) on `settings`. Fails when the engine has no such feature.
Status set_engine_feature(WebKitSettings* settings, const char* identifier, bool enabled);

}  // namespace zelvo::shell::gtk
