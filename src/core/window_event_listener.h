#pragma once

// What the application does with window events: the panel window hides
// instead of closing (or minimizes, while no tray icon is shown; see
// panel_close.h), and resizes and focus changes bring the page-visibility
// record up to date (a minimized or hidden window's page counts as hidden).

#include "shell/app.h"
#include "shell/events.h"
#include "shell/window.h"

namespace zelvo {

// Marks the page hidden when the window is not visible or is minimized, and
// visible otherwise. A failed query counts as visible and not minimized.
void refresh_page_visibility(shell::App& app, shell::Window& window);

// The shell's window-event listener.
void on_window_event(shell::App& app, shell::Window& window, const shell::WindowEvent& event);

}  // namespace zelvo
