#pragma once

// Showing, hiding and swapping the application's windows. The panel window
// and the back-office window take turns in one place on the screen.
//
// Every routine may run on the main thread or on a worker thread, finds
// windows again through the shell by label, and drops every failure of a
// window operation: a routine never stops early and reports nothing.

#include "shell/app.h"
#include "shell/window.h"
#include "url/url.h"

namespace zelvo {

// Marks the page visible, then unminimizes, shows and focuses the window.
void show_window(shell::App& app, shell::Window& window);
// Hides the window, then marks its page hidden.
void hide_window(shell::App& app, shell::Window& window);
// Minimizes the window, then marks its page hidden.
void minimize_window(shell::App& app, shell::Window& window);
// The target takes the current window's place (its maximized state, or its
// position and size), is shown and focused; the current window is hidden.
void take_over(shell::App& app, shell::Window& target, shell::Window& current);

// The back-office window if it exists and says it is visible.
shell::WindowHandle visible_backoffice(shell::App& app);
// Brings the panel window forward, in place of a visible back-office window.
void show_panel(shell::App& app);
// Brings the application forward: a visible back-office window, else the panel.
void show_app(shell::App& app);
// Puts the panel window back on the task list, minimized, when the
// application has no window on screen: for when the tray, the way back to a
// hidden panel, goes away.
void keep_app_reachable(shell::App& app);
// Sends the panel window to the URL and brings it forward.
void open_in_panel(shell::App& app, const url::URL& target);
// Brings the panel window forward, sending it to the target unless the target
// is the panel URL itself. Runs as a detached task.
void open_panel_at(shell::App& app, const url::URL& target, const url::URL& panel_url);

}  // namespace zelvo
