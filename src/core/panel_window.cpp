/*
 * Builds the panel window's whole description first, then creates the window from it in one call,
 * so the scripts and hooks are already in place when the window is made.
 */
#include "core/panel_window.h"

#include <utility>

#include "core/download_hook.h"
#include "core/media_permission.h"
#include "core/navigation_hooks.h"
#include "core/script_filling.h"
#include "core/window_geometry.h"

namespace zelvo {

shell::WindowDescription describe_panel_window(shell::App& app, std::string first_page,
                                               std::string panel_bridge_script, const Origins& origins) {
  shell::WindowDescription window;
  window.label = std::string(kPanelWindowLabel);
  window.url = std::move(first_page);
  window.title = "Zelvo";
  window.site = shell::WindowSite{origins.panel_origin, "painel da Zelvo"};
  window.inner_size = kMainWindowInnerSize;
  window.min_inner_size = kMainWindowMinInnerSize;
  // The bridge script is listed ahead of the title bar script, and both are added before creation.
  window.initialization_scripts.push_back(std::move(panel_bridge_script));
  window.initialization_scripts.push_back(fill_titlebar_script(origins.panel_origin));
  window.title_bar_style = shell::TitleBarStyle::Overlay;
  window.keyboard_shortcuts = true;
  window.window_buttons_position = kWindowButtonsPosition;
  window.on_navigation = make_navigation_hook(app, origins, RequestingWindow::Panel);
  // No counter is passed, so popups are numbered by the process-wide one and their labels do not
  // repeat.
  window.on_new_window = make_new_window_hook(app, origins, RequestingWindow::Panel);
  window.on_download = make_download_hook(app);
  window.on_media_permission = make_media_permission_hook(origins);
  return window;
}

Status create_panel_window(shell::App& app, std::string first_page, std::string panel_bridge_script,
                           const Origins& origins) {
  // The window handle is dropped here; callers learn only whether creation succeeded.
  auto created = app.create_window(
      describe_panel_window(app, std::move(first_page), std::move(panel_bridge_script), origins));
  if (!created) return created.error();
  return {};
}

}  // namespace zelvo
