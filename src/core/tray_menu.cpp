/*
 * Describes the tray icon to the shell and routes its menu choices by item id, so the ids given
 * here must match those the handler compares.
 */
#include "core/tray_menu.h"

#include "core/window_routines.h"

namespace zelvo {

Status create_tray(shell::App& app, std::string_view png) {
  shell::TrayDescription tray;
  tray.id = std::string(kTrayId);
  tray.tooltip = "Zelvo";
  tray.menu = {
      {.id = std::string(kTrayOpenItem), .text = "Abrir a Zelvo", .enabled = true},
      {.id = std::string(kTrayQuitItem), .text = "Sair", .enabled = true},
  };
  tray.png = png;
  tray.shape_only = true;
  tray.on_menu_event = on_tray_menu_event;
  return app.create_tray(std::move(tray));
}

void on_tray_menu_event(shell::App& app, const std::string& item_id) {
  if (item_id == kTrayOpenItem) {
    show_app(app);
  } else if (item_id == kTrayQuitItem) {
    // Ends the event loop, whose run() then returns 0; the windows are not asked to close first.
    app.exit(0);
  }
}

}  // namespace zelvo
