"""The window's size and state survive a restart on a real desktop.

1. Resized by the user through the desktop to 1000 x 640 and ended with the
   tray's "Sair", the application starts again at that size, not maximized.
2. Maximized and ended so, it starts again maximized.
"""

import time

import desktop
import desktop_integration_support as support
import real_desktop as rd
from desktop import check

SIZE = (1000, 640)


def quit_through_tray(shell, app):
    shell.app_tray_item(app).click("Sair")
    status = support.wait_for_exit(app.process, 15, what="the application after \"Sair\"")
    check(status == 0, f"\"Sair\" ended the application with status {status}")
    # The bus drops the ended copy's name a moment after it exits; a launch
    # before that would hand itself over to the copy that is going.
    desktop.wait_until(lambda: not desktop.bus_name_has_owner(rd.APP_ID), 5,
                       what="the ended copy's name to leave the bus")


def reopened_window(shell, app):
    shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
    time.sleep(1.0)  # the compositor's placement and any late configure settle
    return shell.app_windows(app, "Zelvo")[0]


def test_restart_state():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    with desktop.App(binary) as first:
        rd.resize_as_user(shell, first, SIZE)
        quit_through_tray(shell, first)
    profile = first.env

    with desktop.App(binary, env=profile, fresh_profile=False) as second:
        window = reopened_window(shell, second)
        shell.save_screenshot("restarted.png")
        check(not window.maximized and rd.near(window.size, SIZE),
              f"ended at {SIZE[0]} x {SIZE[1]}, the window starts again at {window.width} x {window.height}"
              f"{' and maximized' if window.maximized else ''}")
        shell.set_maximized(window, True)
        shell.window_state(second, "Zelvo", lambda w: w.maximized, what="the window maximized")
        quit_through_tray(shell, second)

    with desktop.App(binary, env=profile, fresh_profile=False) as third:
        window = reopened_window(shell, third)
        check(window.maximized, f"ended maximized, the window starts again not maximized: {window}")

if __name__ == "__main__":
    desktop.run_test(test_restart_state)
