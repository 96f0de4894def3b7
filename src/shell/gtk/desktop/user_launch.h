#pragma once

// What lets a program that the user asked for come forward: desktops keep a
// newly started or newly asked program from taking the focus unless it
// carries a token of the user's action (focus-stealing prevention). On
// Wayland the token is an xdg-activation token that the compositor hands out
// for the user's latest input in one of our windows; on X11 it is a startup
// notification id with the time of that input. GTK's launch context asks
// for either, and GIO passes it to the programs it starts (DESKTOP_STARTUP_ID,
// or the platform data of a D-Bus activation). Main thread.

#include <gio/gio.h>

#include <string>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

// The display's launch context for the user's latest action (the event
// being handled, else the latest input the display saw), or null where the
// display cannot give one: without a display, or on a Wayland seat without
// a keyboard, where GTK would fail to find the focus.
GObjectPtr<GAppLaunchContext> user_launch_context();

// The token for `target`, a program asked to come forward by a D-Bus call
// that takes it as a string (org.freedesktop.FileManager1's startup id);
// empty where there is none.
std::string user_activation_token(GAppInfo* target);

}  // namespace zelvo::shell::gtk
