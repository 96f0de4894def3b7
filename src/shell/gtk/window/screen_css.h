#pragma once

// The shell's own widgets (window buttons, download entries) are styled by
// style sheets added once for the whole screen.

#include <gtk/gtk.h>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

// Adds `css` to the default screen the first time it is called with a given
// `installed` flag, and does nothing afterwards (or while there is no screen
// yet). Main thread only.
inline void install_screen_css_once(bool& installed, const char* css) {
  if (installed) return;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return;
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  installed = true;
}

}  // namespace zelvo::shell::gtk
