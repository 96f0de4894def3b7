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
3. `zelvo-desktop` launched by a launcher that hands its token over as
   XDG_ACTIVATION_TOKEN only (Plasma's launchers, and those of GLib 2.76 and
   later; GLib 2.74 and GTK 3 know only DESKTOP_STARTUP_ID): the window comes
   forward all the same.
"""

import time

import desktop
import real_desktop as rd
from desktop import check
from windows_support import PANEL_TEST_LINK, PANEL_TEST_PATH


# A launch whose token comes as XDG_ACTIVATION_TOKEN only: the launcher's
# GIO puts it in DESKTOP_STARTUP_ID, which the shell moves.
ACTIVATION_TOKEN_ONLY = ("sh -c 'XDG_ACTIVATION_TOKEN=\"$DESKTOP_STARTUP_ID\"; export XDG_ACTIVATION_TOKEN; "
                         "unset DESKTOP_STARTUP_ID; exec \"$0\"' {binary}")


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

            launcher.focus()
            shell.window_state(app, None, lambda w: not w.focused, what="the launcher to take the focus again")
            launcher.launch(ACTIVATION_TOKEN_ONLY.format(binary=binary))
            shell.window_state(app, "Zelvo", lambda w: w.visible and w.focused,
                               what="the window to come forward after a launch with XDG_ACTIVATION_TOKEN only")
        shell.save_screenshot("second-launch.png")


if __name__ == "__main__":
    desktop.run_test(test_second_launch)
