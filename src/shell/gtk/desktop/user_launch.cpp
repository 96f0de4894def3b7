#include "shell/gtk/desktop/user_launch.h"

#include <gtk/gtk.h>

#include "shell/gtk/window/display_session.h"

namespace zelvo::shell::gtk {

GObjectPtr<GAppLaunchContext> user_launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  if (is_wayland(display)) {
    // GTK asks the compositor for a token through the keyboard's focus.
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (!seat || !gdk_seat_get_keyboard(seat)) return {};
  }
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  // The time of the event being handled (the click on a button); without
  // one, GTK takes the latest input the display saw.
  gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
  return GObjectPtr<GAppLaunchContext>(G_APP_LAUNCH_CONTEXT(context));
}

std::string user_activation_token(GAppInfo* target) {
  if (!target) return {};
  GObjectPtr<GAppLaunchContext> context = user_launch_context();
  if (!context) return {};
  GCharPtr token(g_app_launch_context_get_startup_notify_id(context.get(), target, nullptr));
  return token ? token.str() : std::string();
}

}  // namespace zelvo::shell::gtk
