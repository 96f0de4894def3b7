#pragma once

// Owning handles for GDK's boxed types, in the family of glib/handle.h.

#include <gdk/gdk.h>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {
namespace handle_traits {

struct Event {
  static void release(GdkEvent* event) { gdk_event_free(event); }
};

}  // namespace handle_traits

using EventPtr = Handle<GdkEvent, handle_traits::Event>;

}  // namespace zelvo::shell::gtk
