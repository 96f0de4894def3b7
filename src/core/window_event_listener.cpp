#include "core/window_event_listener.h"

#include <variant>

#include "core/hidden_pages.h"
#include "core/panel_close.h"
#include "core/window_labels.h"
#include "core/window_routines.h"

namespace zelvo {

void refresh_page_visibility(shell::App& app, shell::Window& window) {
  if (!window.is_visible().value_or(true)) {
    set_page_visible(app, window, PageVisibility::Hidden);
    return;
  }
  const bool minimized = window.is_minimized().value_or(false);
  set_page_visible(app, window, minimized ? PageVisibility::Hidden : PageVisibility::Visible);
}

void on_window_event(shell::App& app, shell::Window& event_window, const shell::WindowEvent& event) {
  // The window is found again through the shell, so that an event for a
  // window that is already gone is ignored.
  shell::WindowHandle window = app.get_window(event_window.label());
  if (!window) return;

  if (std::holds_alternative<shell::WindowResized>(event)) {
    refresh_page_visibility(app, *window);
  } else if (const auto* focus = std::get_if<shell::WindowFocusChanged>(&event)) {
    if (focus->gained) refresh_page_visibility(app, *window);
  } else if (const auto* close = std::get_if<shell::WindowCloseRequested>(&event)) {
    // Only the panel window outlives its close button; the application keeps
    // running in the tray, or on the task list when no tray is shown.
    if (window->label() != kPanelWindowLabel) return;
    if (close->prevent) close->prevent();
    switch (panel_close_action(app.tray_presence())) {
      case PanelClose::Hide:
        hide_window(app, *window);
        break;
      case PanelClose::Minimize:
        minimize_window(app, *window);
        break;
    }
  }
}

}  // namespace zelvo
