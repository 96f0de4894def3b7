"""The panel window on a real desktop, as its user sees it there.

1. One window of the application appears, titled "Zelvo", on screen and with
   the focus.
2. It has one title bar: the application's own. The compositor draws no
   decoration of its own around it.
3. The desktop knows the window as the application of its desktop entry, so
   it shows the entry's name and icon: GNOME Shell's window tracker matches
   it to br.com.zelvo.desktop.desktop; KWin's task manager reads the Wayland
   app id, which must be the entry's id; on X11 the window's class is the
   entry's StartupWMClass.
"""

import desktop
import real_desktop as rd
from desktop import check


def test_panel_window():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    rd.install_desktop_entry(binary)
    with desktop.App(binary) as app:
        window = shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible and w.focused,
                                       what="the panel window, shown and focused")
        windows = shell.app_windows(app)
        check(len(windows) == 1, f"expected one window of the application, {shell.name} lists {windows}")
        # The window tells the compositor as it maps, and the compositor
        # answers in its own time.
        try:
            window = shell.window_state(app, "Zelvo", lambda w: not w.server_decorated, timeout=5,
                                        what="the window without a title bar of the desktop's")
        except desktop.TestFailure:
            shell.save_screenshot("panel-window.png")
            raise desktop.TestFailure(f"{shell.name} draws a title bar of its own above the window's: "
                                      f"{shell.app_windows(app)}") from None
        shell.save_screenshot("panel-window.png")
        if rd.kind() == "gnome":
            check(window.desktop_entry == rd.DESKTOP_ID,
                  f"GNOME Shell matches the window to {window.desktop_entry!r}, not to {rd.DESKTOP_ID}")
        elif rd.kind() == "plasma":
            check(window.app_id == rd.APP_ID and window.desktop_entry == rd.APP_ID,
                  f"KWin knows the window by the app id {window.app_id!r} and the desktop file "
                  f"{window.desktop_entry!r}, not by the entry's id {rd.APP_ID}")
        else:
            check(window.app_id.lower() == "zelvo-desktop",
                  f"the window's class {window.app_id!r} is not the entry's StartupWMClass zelvo-desktop")
        app.check_no_criticals()


if __name__ == "__main__":
    desktop.run_test(test_panel_window)
