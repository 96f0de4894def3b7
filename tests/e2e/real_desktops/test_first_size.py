"""A first window fits the screen of a small laptop with the desktop's panels.

With no remembered state, on a 1280 x 800 monitor whose panels take part of
it, the panel window opens inside the work area: wholly on screen, not
maximized by the desktop in its stead (GNOME maximizes a first window larger
than about 80 % of the work area), and as large as the work area allows up to
its usual size.
"""

import time

import desktop
import real_desktop as rd
from desktop import check

MIN_SIZE = (960, 600)


def test_first_size():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    with desktop.App(binary) as app:
        window = shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible,
                                       what="the panel window on screen")
        time.sleep(1.5)  # the desktop's placement settles
        window = shell.app_windows(app, "Zelvo")[0]
        shell.save_screenshot("first-size.png")
        ax, ay, aw, ah = shell.work_area()
        check(not window.maximized, f"{shell.name} maximized the first window by itself: {window}")
        check(window.x >= ax and window.y >= ay and window.x + window.width <= ax + aw
              and window.y + window.height <= ay + ah,
              f"the first window ({window.x}, {window.y}, {window.width} x {window.height}) does not fit "
              f"the work area ({ax}, {ay}, {aw} x {ah})")
        check(window.width >= MIN_SIZE[0] and window.height >= MIN_SIZE[1],
              f"the first window is smaller than its minimum: {window.size}")


if __name__ == "__main__":
    desktop.run_test(test_first_size)
