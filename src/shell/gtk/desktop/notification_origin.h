#pragma once

// Where the application's notifications say they come from: its desktop
// entry, and its icon by name when an icon theme folder holds it (the
// application is installed), else by the file that lies where the install
// puts it relative to the launcher (the build tree keeps that layout).

#include <string>

#include "shell/gtk/desktop/notification_service.h"

namespace zelvo::shell::gtk {

// `identifier` is the application id: the desktop entry's id without
// ".desktop" and the icon's name.
NotificationOrigin notification_origin(const std::string& identifier);

}  // namespace zelvo::shell::gtk
