/*
 * Hides the panel only when the tray is shown; any other value minimizes it.
 */
#include "core/panel_close.h"

namespace zelvo {

PanelClose panel_close_action(shell::TrayPresence tray) {
  switch (tray) {
    case shell::TrayPresence::Shown:
      return PanelClose::Hide;
    case shell::TrayPresence::NoHost:
      return PanelClose::Minimize;
  }
  return PanelClose::Minimize;
}

}  // namespace zelvo
