"""The window keeps the user's size and state when it is closed to the tray and
opened again, on a real desktop.

1. The user resizes the window through the desktop to 1000 x 640 (after
   restoring it, where the desktop maximized it by itself). Closed to the
   tray and opened again with "Abrir a Zelvo", it comes back at that size,
   not maximized.
2. Maximized, closed and opened again, it comes back maximized.
"""

import time

import desktop
import real_desktop as rd
from desktop import check

SIZE = (1000, 640)


def close_and_reopen(shell, app, item):
    shell.close(shell.app_windows(app, "Zelvo")[0])
    shell.wait_hidden(app, "Zelvo", what="the window to hide after a close")
    item.click("Abrir a Zelvo")
    window = shell.window_state(app, "Zelvo", lambda w: w.visible, what="the window back after \"Abrir a Zelvo\"")
    time.sleep(1.0)  # the compositor's placement and any late configure settle
    return shell.app_windows(app, "Zelvo")[0]


def test_window_state():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    with desktop.App(binary) as app:
        rd.resize_as_user(shell, app, SIZE)
        item = shell.app_tray_item(app)
        window = close_and_reopen(shell, app, item)
        shell.save_screenshot("reopened.png")
        check(not window.maximized and rd.near(window.size, SIZE),
              f"closed at {SIZE[0]} x {SIZE[1]} and opened again, the window is {window.width} x "
              f"{window.height}{' and maximized' if window.maximized else ''}")

        shell.set_maximized(window, True)
        shell.window_state(app, "Zelvo", lambda w: w.maximized, what="the window maximized")
        window = close_and_reopen(shell, app, item)
        check(window.maximized, f"closed maximized and opened again, the window is not maximized: {window}")


if __name__ == "__main__":
    desktop.run_test(test_window_state)
