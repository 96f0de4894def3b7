#pragma once

// The tray icon as a StatusNotifierItem (libayatana-appindicator): the panel
// shows the icon and opens its menu; menu choices come back as activations.

#include "base/result.h"
#include "shell/app.h"
#include "shell/services.h"

namespace zelvo::shell::gtk {

// Creates the indicator, with the description's menu in order, its title as
// the hover text (the protocol has no separate tooltip) and status ACTIVE.
// Choosing an entry calls `description.on_menu_event(app, id)` on the main
// thread; `app` must outlive the indicator, which lives until the process
// ends. Fails, creating nothing, when the PNG cannot be decoded or the
// processed icon cannot be written.
//
// A template image (black artwork whose alpha is the shape) is recoloured to
// a light foreground, since the usual Linux panels are dark and a panel does
// not tint indicator icons the way a template image expects.
Status create_app_indicator(shell::App& app, shell::TrayDescription description);

// Removes the icon files that indicators of this process wrote into the
// runtime folder, and their folder when nothing else is left in it. Called
// once the event loop has ended; the indicators are not shown any more.
void remove_tray_icon_files();

}  // namespace zelvo::shell::gtk
