#pragma once

// The back-office window: created the first time a panel page leads to the
// back-office, reused afterwards, and always brought forward in the panel
// window's place.

#include "core/origins.h"
#include "shell/app.h"
#include "shell/window.h"
#include "url/url.h"

namespace zelvo {

inline constexpr std::string_view kBackofficeWindowTitle = "Backoffice Zelvo";

// The window's attributes, with `target` as its first page.
shell::WindowDescription describe_backoffice_window(shell::App& app, const Origins& origins,
                                                    const url::URL& target);

// Finds or creates the back-office window on the target, then lets it take
// the panel window's place. Runs as a detached task; every failure is dropped.
void open_backoffice(shell::App& app, const Origins& origins, const url::URL& target);

}  // namespace zelvo
