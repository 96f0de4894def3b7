"""Resizing the frameless panel window with the mouse, under openbox.

The panel window has no frame, so its edges and corners carry resize bands
of their own. The test drags with xdotool, as a user would, and reads the
client area back from X:

  * the right edge and the bottom-right corner grow the client area by the
    dragged amount and leave its top-left corner in place;
  * the left and top edges grow it towards the left and the top, moving the
    corner with the pointer (the top edge resizes; it does not move the
    window);
  * no drag makes the window smaller than 960 x 600;
  * a drag on the page's title strip, just below the top band, still moves
    the window without resizing it;
  * while the window is maximized the bands give way.
"""

import subprocess

import commands_support as support
import desktop
from desktop import check

MIN_SIZE = (960, 600)
# Places on title-bar.html: the plain strip, clear of its button.
STRIP_PLAIN = (900, 28)
# Close to the edge, well inside the 5-pixel band.
EDGE = 2
TOLERANCE = 2
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def near(a, b):
    return abs(a - b) <= TOLERANCE


def expect_geometry(window, expected, what):
    """Waits for the client area to match `expected` (x, y, width, height)."""
    def matches(g):
        return all(near(got, want) for got, want in zip((g.x, g.y, g.width, g.height), expected))
    try:
        window.wait_for_geometry(matches, timeout=8, what=what)
    except desktop.TestFailure:
        g = window.geometry()
        raise desktop.TestFailure(f"{what}: expected the client area at {expected}, it is at "
                                  f"{(g.x, g.y, g.width, g.height)}")
    return window.settled_geometry()


def drag(window, start, by, steps=12):
    window.drag(start, (start[0] + by[0], start[1] + by[1]), steps=steps)


def check_right_edge(window):
    g = window.settled_geometry()
    drag(window, (g.width - EDGE, g.height // 2), (120, 0))
    return expect_geometry(window, (g.x, g.y, g.width + 120, g.height), "a drag of the right edge by 120 px")


def check_bottom_right_corner(window):
    g = window.settled_geometry()
    drag(window, (g.width - EDGE, g.height - EDGE), (70, 50))
    return expect_geometry(window, (g.x, g.y, g.width + 70, g.height + 50),
                           "a drag of the bottom-right corner by (70, 50)")


def check_left_and_top_edges(window):
    g = window.settled_geometry()
    drag(window, (EDGE, g.height // 2), (-60, 0))
    g = expect_geometry(window, (g.x - 60, g.y, g.width + 60, g.height), "a drag of the left edge by -60 px")
    drag(window, (g.width // 2, EDGE), (0, -40))
    return expect_geometry(window, (g.x, g.y - 40, g.width, g.height + 40), "a drag of the top edge by -40 px")


def check_minimum_size(window):
    g = window.settled_geometry()
    drag(window, (g.width - EDGE, g.height - EDGE), (-900, -700), steps=20)
    got = window.settled_geometry()
    check((got.x, got.y) == (g.x, g.y), f"shrinking from the bottom-right corner moved the window to {(got.x, got.y)}")
    check(got.size == MIN_SIZE, f"a drag far past the minimum left the window at {got.size}, expected {MIN_SIZE}")
    return got


def check_strip_moves(window):
    g = window.settled_geometry()
    drag(window, STRIP_PLAIN, (90, 70), steps=15)
    return expect_geometry(window, (g.x + 90, g.y + 70, g.width, g.height), "a drag of the title strip by (90, 70)")


def check_maximized_has_no_bands(window):
    subprocess.run(["wmctrl", "-i", "-r", window.hex_id, "-b", "add,maximized_vert,maximized_horz"],
                   check=True, timeout=20)
    desktop.wait_until(lambda: MAXIMIZED <= window.net_wm_state(), 10, what="the maximized state")
    g = window.settled_geometry()
    drag(window, (g.width - EDGE, g.height // 2), (-200, 0))
    after = window.settled_geometry()
    check(after == g and MAXIMIZED <= window.net_wm_state(),
          f"a drag at the right edge of the maximized window changed it from {g} to {after}")
    subprocess.run(["wmctrl", "-i", "-r", window.hex_id, "-b", "remove,maximized_vert,maximized_horz"],
                   check=True, timeout=20)
    desktop.wait_until(lambda: not (MAXIMIZED & window.net_wm_state()), 10, what="the restored state")


def test_resize():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with desktop.App(binary, args=[support.panel_page_link("title-bar.html")]) as app:
        window = app.wait_for_window("Zelvo")
        support.wait_for_report("titlebar-area-height", since=app.started_at)
        window.activate()
        window.move(200, 150)
        window.wait_for_geometry(lambda g: (g.x, g.y) == (200, 150), what="the window at (200, 150)")
        check(window.settled_geometry().size == (1280, 800), f"the panel window opened at {window.geometry().size}")
        check_right_edge(window)
        check_bottom_right_corner(window)
        check_left_and_top_edges(window)
        check_minimum_size(window)
        check_strip_moves(window)
        check_maximized_has_no_bands(window)
        check(app.running(), "the application ended during the drags")


if __name__ == "__main__":
    desktop.run_test(test_resize)
