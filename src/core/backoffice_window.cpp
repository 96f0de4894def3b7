#include "core/backoffice_window.h"

#include <string>

#include "core/download_hook.h"
#include "core/media_permission.h"
#include "core/navigation_hooks.h"
#include "core/script_filling.h"
#include "core/title_change_hook.h"
#include "core/window_geometry.h"
#include "core/window_labels.h"
#include "core/window_routines.h"

namespace zelvo {

shell::WindowDescription describe_backoffice_window(shell::App& app, const Origins& origins,
                                                    const url::URL& target) {
  shell::WindowDescription window;
  window.label = std::string(kBackofficeWindowLabel);
  window.url = target.href();
  window.title = std::string(kBackofficeWindowTitle);
  window.site = shell::WindowSite{origins.backoffice_origin, "Backoffice da Zelvo"};
  window.inner_size = kMainWindowInnerSize;
  window.min_inner_size = kMainWindowMinInnerSize;
  // The back-office gets the title-bar script only: its pages never see the
  // panel bridge and its commands.
  window.initialization_scripts.push_back(fill_titlebar_script(origins.backoffice_origin));
  window.title_bar_style = shell::TitleBarStyle::Overlay;
  window.keyboard_shortcuts = true;
  window.window_buttons_position = kWindowButtonsPosition;
  window.on_navigation = make_navigation_hook(app, origins, RequestingWindow::BackOffice);
  window.on_new_window = make_new_window_hook(app, origins, RequestingWindow::BackOffice);
  window.on_title_change = make_title_change_hook();
  window.on_download = make_download_hook(app);
  window.on_media_permission = make_media_permission_hook(origins);
  return window;
}

void open_backoffice(shell::App& app, const Origins& origins, const url::URL& target) {
  shell::WindowHandle backoffice = app.get_window(kBackofficeWindowLabel);
  if (!backoffice) {
    // A second task racing this one may have created it first; the shell
    // then refuses this creation and this task ends with nothing shown.
    auto created = app.create_window(describe_backoffice_window(app, origins, target));
    if (!created) return;
    backoffice = *std::move(created);
  } else if (target.href() != origins.backoffice_url.href()) {
    // The back-office home only brings the window forward, on whatever page
    // it shows; any other back-office URL is loaded.
    ignore_failure(backoffice->navigate(target));
  }

  if (shell::WindowHandle panel = app.get_window(kPanelWindowLabel)) {
    take_over(app, *backoffice, *panel);
  } else {
    show_window(app, *backoffice);
  }
}

}  // namespace zelvo
