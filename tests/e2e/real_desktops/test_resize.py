"""Resizing the frameless window with the pointer on a real desktop.

The window has no frame of the desktop's, so its edges carry resize bands of
its own that hand the drag to the compositor or window manager. A pointer of
the desktop's (GNOME Shell's virtual pointer; xdotool on Xfce) drags:

1. the right edge 120 px to the right: the window grows by that much and
   keeps its left edge;
2. the bottom-right corner 80 px up and left: it shrinks by that much both
   ways;
3. far up and left from that corner: it stops at its minimum size, 960 x 600.
"""

import desktop
import real_desktop as rd
from desktop import check

EDGE = 2
TOLERANCE = 4
MIN_SIZE = (960, 600)


def near(a, b):
    return abs(a - b) <= TOLERANCE


def test_resize():
    shell = rd.require_real_desktop()
    if not shell.has_pointer:
        desktop.skip(f"{shell.name} takes no pointer from the test bed")
    binary = desktop.app_binary()
    with desktop.App(binary) as app:
        window = shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
        if window.maximized:
            shell.set_maximized(window, False)
            window = shell.window_state(app, "Zelvo", lambda w: not w.maximized, what="the window restored")
        # Clear of the panels: a desktop that moves a window out from under
        # its panel while a drag starts would spoil the drag.
        ax, ay, _, _ = shell.work_area()
        shell.place(window, ax + 40, ay + 20, 1000, 720)
        shell.window_state(app, "Zelvo", lambda w: near(w.width, 1000) and near(w.height, 720),
                           what="the window at 1000 x 720")
        start = shell.settled(app, "Zelvo")

        right = (start.x + start.width - EDGE, start.y + start.height // 2)
        shell.drag(right, (right[0] + 120, right[1]))
        grown = shell.window_state(app, "Zelvo", lambda w: near(w.width, start.width + 120),
                                   what="the window 120 px wider after a drag of its right edge")
        check(near(grown.x, start.x) and near(grown.height, start.height),
              f"a drag of the right edge moved or heightened the window: {start} -> {grown}")

        grown = shell.settled(app, "Zelvo")
        corner = (grown.x + grown.width - EDGE, grown.y + grown.height - EDGE)
        shell.drag(corner, (corner[0] - 80, corner[1] - 80))
        shrunk = shell.window_state(app, "Zelvo", lambda w: near(w.width, grown.width - 80)
                                    and near(w.height, grown.height - 80),
                                    what="the window 80 px smaller both ways after a drag of its corner")

        shrunk = shell.settled(app, "Zelvo")
        corner = (shrunk.x + shrunk.width - EDGE, shrunk.y + shrunk.height - EDGE)
        shell.drag(corner, (corner[0] - 400, corner[1] - 400))
        smallest = shell.window_state(app, "Zelvo", lambda w: near(w.width, MIN_SIZE[0])
                                      and near(w.height, MIN_SIZE[1]),
                                      what=f"the window at its minimum size {MIN_SIZE}")
        shell.save_screenshot("resized.png")
        check(smallest.width >= MIN_SIZE[0] - TOLERANCE, f"the window went below its minimum: {smallest}")


if __name__ == "__main__":
    desktop.run_test(test_resize)
