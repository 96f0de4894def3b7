#pragma once

// The navigation and new-window handlers of the panel and back-office
// windows: each classifies the target URL and acts on its class; the
// navigation handlers weigh how the navigation started too.

#include "core/navigation_policy.h"
#include "core/origins.h"
#include "core/popup_window.h"
#include "shell/app.h"
#include "shell/window.h"

namespace zelvo {

// Carries out a class other than Stay: starts the window-switching task for
// BackOffice and Panel (nobody waits for it), hands an Outside URL to the
// desktop on behalf of the window `from` (at that window's pace; a failure
// is dropped), and does nothing for Refuse.
void send_elsewhere(shell::App& app, const Origins& origins, TargetClass target_class, const url::URL& target,
                    RequestingWindow from);

// Allows what the navigation decision loads; refuses the rest after acting
// on it (a launch, a window switch).
shell::NavigationHook make_navigation_hook(shell::App& app, const Origins& origins, RequestingWindow window);

// Answers Stay with a popup window (numbered by `counter`); refuses every
// other class after acting on it.
shell::NewWindowHook make_new_window_hook(shell::App& app, const Origins& origins, RequestingWindow window,
                                          PopupCounter& counter = process_popup_counter());

}  // namespace zelvo
