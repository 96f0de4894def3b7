"""When the desktop's tray host leaves while the window is hidden, the window
comes back within reach: on the taskbar, minimized, without taking the focus.

The host goes as it would on that desktop: GNOME's AppIndicator extension is
turned off (and on again afterwards); plasmashell ends (KDE's watcher, in
kded5, stays and keeps saying that a host is registered: only the host's own
bus name tells); Xfce's panel quits. A desktop that loses its host runs as its
own test bed.

1. The window is closed to the tray: it hides and the application runs on.
2. The host leaves: the window comes back, minimized and not focused.
"""

import desktop
import real_desktop as rd
from desktop import check


def test_tray_host_leaves():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    with desktop.App(binary) as app:
        window = shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
        shell.app_tray_item(app)
        shell.close(window)
        shell.wait_hidden(app, "Zelvo", what="the window to hide after a close")
        try:
            shell.stop_tray_host()
            window = shell.window_state(app, "Zelvo", lambda w: w.minimized or w.visible, timeout=20,
                                        what="the window to come back once the tray host left")
            shell.save_screenshot("host-left.png")
            check(window.minimized and not window.focused,
                  f"with the tray host gone the window came back {'focused' if window.focused else 'shown'} "
                  f"instead of minimized: {window}")
            check(app.running(), "the application ended when the tray host left")
        finally:
            if rd.kind() == "gnome":
                shell.start_tray_host()


if __name__ == "__main__":
    desktop.run_test(test_tray_host_leaves)
