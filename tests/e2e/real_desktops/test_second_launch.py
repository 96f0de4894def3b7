"""A later launch and a zelvo: link bring the running window forward on a real
desktop.

Another application's window (tests/support/launcher_window.py) holds the
focus and launches, as a dock or file manager does: through GIO with the
display's launch context, so the launched process carries the launcher's
activation token (Wayland) or startup id (X11). The later process hands over
to the running copy and ends.

1. `zelvo-desktop` launched so: the running copy's window comes forward, on
   screen and focused, and no second window appears.
2. `zelvo-desktop zelvo://panel/e2e/windows.html` launched so: the panel
   loads that page, and its window comes forward and has the focus.
"""

import time

import desktop
import real_desktop as rd
from desktop import check
from windows_support import PANEL_TEST_LINK, PANEL_TEST_PATH


def test_second_launch():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    rd.install_desktop_entry(binary)
    with desktop.App(binary) as app:
        shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
        with rd.LauncherWindow(shell) as launcher:
            shell.window_state(app, "Zelvo", lambda w: not w.focused, what="the launcher to take the focus")
            launcher.launch(binary)
            shell.window_state(app, "Zelvo", lambda w: w.visible and w.focused,
                               what="the running window to come forward after a later launch")
            check(len(shell.app_windows(app)) == 1,
                  f"a later launch left more than one window: {shell.app_windows(app)}")

            launcher.focus()
            shell.window_state(app, None, lambda w: not w.focused, what="the launcher to take the focus again")
            since = time.monotonic()
            launcher.launch(f"{binary} {PANEL_TEST_LINK}")
            desktop.wait_for_request(PANEL_TEST_PATH, since=since)
            shell.window_state(app, None, lambda w: w.visible and w.focused,
                               what="the window to come forward after a zelvo: link")
        shell.save_screenshot("second-launch.png")


if __name__ == "__main__":
    desktop.run_test(test_second_launch)
