#pragma once

// The panel window: the application's main window, labelled "main", created
// once by the set-up step and never re-created.

#include <string>
#include <string_view>

#include "core/origins.h"
#include "base/result.h"
#include "core/window_labels.h"
#include "shell/app.h"

namespace zelvo {

// The description of the panel window, in the order its attributes are set.
shell::WindowDescription describe_panel_window(shell::App& app, std::string first_page,
                                               std::string panel_bridge_script, const Origins& origins);

Status create_panel_window(shell::App& app, std::string first_page, std::string panel_bridge_script,
                           const Origins& origins);

}  // namespace zelvo
