/*
 * Moves the panel and back-office windows on and off the screen while keeping each page's
 * visibility record in step. Callers enter through routines that look windows up by label, and
 * these end in the show, hide and minimize primitives. A visible back-office window decides the
 * path: it is either brought forward itself or replaced by the panel in the same place. A missing
 * panel window makes a routine do nothing.
 */
#include "core/window_routines.h"

#include "core/hidden_pages.h"
#include "core/window_labels.h"

namespace zelvo {

void show_window(shell::App& app, shell::Window& window) {
  set_page_visible(app, window, PageVisibility::Visible);
  ignore_failure(window.unminimize());
  ignore_failure(window.show());
  ignore_failure(window.set_focus());
}

void hide_window(shell::App& app, shell::Window& window) {
  ignore_failure(window.hide());
  set_page_visible(app, window, PageVisibility::Hidden);
}

void minimize_window(shell::App& app, shell::Window& window) {
  ignore_failure(window.minimize());
  set_page_visible(app, window, PageVisibility::Hidden);
}

namespace {

// Copies the current window's place to the target. A current window that is
// not on screen has no place worth taking, so the target keeps its own.
void copy_place(shell::Window& target, shell::Window& current) {
  auto visible = current.is_visible();
  // A failed query counts as not visible here, so the target stays where it is.
  if (!visible || !*visible) return;
  if (current.is_minimized().value_or(false)) return;
  if (current.is_maximized().value_or(false)) {
    ignore_failure(target.maximize());
    return;
  }
  // Undone before the position and size are set, as those are meant for a window in its normal
  // state.
  ignore_failure(target.unmaximize());
  if (auto position = current.outer_position()) ignore_failure(target.set_position(*position));
  if (auto size = current.inner_size()) ignore_failure(target.set_inner_size(*size));
}

}  // namespace

void take_over(shell::App& app, shell::Window& target, shell::Window& current) {
  // The place is copied first, because a current window that is already hidden would be ignored.
  copy_place(target, current);
  show_window(app, target);
  hide_window(app, current);
}

shell::WindowHandle visible_backoffice(shell::App& app) {
  shell::WindowHandle backoffice = app.get_window(kBackofficeWindowLabel);
  if (!backoffice) return nullptr;
  return backoffice->is_visible().value_or(false) ? backoffice : nullptr;
}

void show_panel(shell::App& app) {
  shell::WindowHandle panel = app.get_window(kPanelWindowLabel);
  if (!panel) return;
  if (shell::WindowHandle backoffice = visible_backoffice(app)) {
    take_over(app, *panel, *backoffice);
  } else {
    show_window(app, *panel);
  }
}

void show_app(shell::App& app) {
  if (shell::WindowHandle backoffice = visible_backoffice(app)) {
    show_window(app, *backoffice);
  } else {
    show_panel(app);
  }
}

void keep_app_reachable(shell::App& app) {
  if (visible_backoffice(app)) return;
  shell::WindowHandle panel = app.get_window(kPanelWindowLabel);
  // A failed query counts as visible, which leaves the panel untouched.
  if (!panel || panel->is_visible().value_or(true)) return;
  // Minimized before it is shown, so that it appears on the task list only.
  ignore_failure(panel->minimize());
  // Called directly, since show_window would unminimize and focus the panel and mark its page
  // visible.
  ignore_failure(panel->show());
}

void open_in_panel(shell::App& app, const url::URL& target) {
  shell::WindowHandle panel = app.get_window(kPanelWindowLabel);
  if (!panel) return;
  ignore_failure(panel->navigate(target));
  show_panel(app);
}

void open_panel_at(shell::App& app, const url::URL& target, const url::URL& panel_url) {
  // Navigating to the panel URL is skipped, so the panel keeps the page it is on.
  if (target.href() == panel_url.href()) {
    show_panel(app);
  } else {
    open_in_panel(app, target);
  }
}

}  // namespace zelvo
