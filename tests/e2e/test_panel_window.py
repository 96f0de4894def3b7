"""The panel window as the user meets it right after launch.

Launched with no arguments on the test bed, the application must map exactly
one window titled "Zelvo", with a 1280x800 client area, that cannot be made
smaller than 960x600, that carries no window-manager frame, whose page reaches
the top edge with three round buttons drawn over its top-left corner, and that
loads the panel page from the panel origin.

In a Wayland session, where no window can be listed or read back, the
application must start, load the panel page, keep running and log no
critical of its own.
"""

import time

import desktop
from desktop import check

TITLE = "Zelvo"
INNER_SIZE = (1280, 800)
MIN_SIZE = (960, 600)

# The demo panel page paints its 56 px top strip in this flat colour.
STRIP_COLOUR = (0x0B, 0x5D, 0x61)
STRIP_HEIGHT = 56
# The window buttons sit in the strip's left corner; this box holds them with
# room to spare and ends before the page's own text starts.
BUTTON_BOX = (0, 0, 100, STRIP_HEIGHT)


def check_single_window(app):
    window = app.wait_for_window(TITLE)
    # Give a second window (if any) the chance to show up before counting.
    time.sleep(1.0)
    titled = [w for w in desktop.top_level_windows() if w.title == TITLE]
    check(len(titled) == 1, f"expected exactly one window titled {TITLE!r}, found {titled}")
    check(titled[0].pid == app.pid, f"the window titled {TITLE!r} belongs to PID {titled[0].pid}, "
                                    f"not to the application (PID {app.pid})")
    check(window.map_state() == "IsViewable", f"the window is not mapped: {window.map_state()}")
    return window


def check_no_frame(window):
    extents = window.frame_extents()
    hints = window.motif_hints()
    check(extents is not None or hints is not None,
          "the window has neither _NET_FRAME_EXTENTS nor _MOTIF_WM_HINTS to show its decorations")
    if extents is not None:
        check(extents == (0, 0, 0, 0), f"the window manager draws a frame: extents {extents}")
    if hints is not None:
        check(hints.undecorated, f"the window asks for decorations: {hints}")


def check_page_under_buttons(window):
    # The pointer must not hover a button while the screenshot is taken.
    desktop.pointer_move(1, 1079)

    # The strip's colour far from the buttons shows that the page itself fills
    # the window up to its top edge, with no native title bar above it. The
    # first paint can lag behind the load event, so wait for it a while.
    probes = ((-10, 2), (-10, STRIP_HEIGHT - 3), (None, 2))

    def strip_painted():
        shot = window.screenshot()
        for x, y in probes:
            x = shot.width // 2 if x is None else shot.width + x
            if desktop.colour_distance(shot.pixel(x, y), STRIP_COLOUR) > 8:
                return None
        return shot

    try:
        desktop.wait_until(strip_painted, timeout=15, interval=0.25, what="the page's top strip")
    except desktop.TestFailure:
        shot = window.screenshot()
        artifact = shot.save(desktop.artifact_dir() / "panel_window.png")
        raise desktop.TestFailure(
            f"the page's top strip is not at the top of the window: pixel (width-10, 2) is "
            f"{shot.pixel(shot.width - 10, 2)}, expected about {STRIP_COLOUR} (screenshot {artifact})")
    # One more frame, so anything drawn over the page is in place too.
    time.sleep(0.3)
    shot = window.screenshot()
    artifact = shot.save(desktop.artifact_dir() / "panel_window.png")

    def differs(rgb):
        return desktop.colour_distance(rgb, STRIP_COLOUR) > 40

    found = desktop.blobs(shot, BUTTON_BOX, differs)
    # Anti-aliased edges can leave single stray pixels; buttons are far larger.
    buttons = [(box, count) for box, count in found if count >= 20]
    check(len(buttons) == 3,
          f"expected three buttons over the strip's left corner, found {len(buttons)}: {buttons} "
          f"(screenshot {artifact})")
    for (x0, y0, x1, y1), count in buttons:
        width, height = x1 - x0 + 1, y1 - y0 + 1
        check(abs(width - height) <= 2, f"button at ({x0},{y0}) is {width}x{height}, not round")
        # A filled disc covers about pi/4 of its bounding box, a square all of it.
        fill = count / (width * height)
        check(0.6 <= fill <= 0.9, f"button at ({x0},{y0}) fills {fill:.2f} of its box: not round")
        check(not differs(shot.pixel(x0, y0)), f"button at ({x0},{y0}) has a square corner")


def check_min_size(window):
    hint = window.min_size()
    check(hint == MIN_SIZE, f"WM_NORMAL_HINTS minimum size is {hint}, expected {MIN_SIZE}")

    # A resize the window allows must take effect, or the next step proves nothing.
    window.resize(1100, 700)
    window.wait_for_geometry(lambda g: g.size == (1100, 700), what="the resize to 1100x700")

    for resize in (window.resize, window.resize_directly):
        resize(500, 300)
        size = window.settled_geometry().size
        check(size[0] >= MIN_SIZE[0] and size[1] >= MIN_SIZE[1],
              f"{resize.__name__}(500, 300) left the window at {size[0]}x{size[1]}, "
              f"below the minimum {MIN_SIZE[0]}x{MIN_SIZE[1]}")


def check_panel_loaded(app):
    request = desktop.wait_for_request("/panel", since=app.started_at)
    check(request.method == "GET", f"the panel page was requested with {request.method}")
    desktop.wait_for_request("/ready", since=app.started_at)


def test_on_wayland(app):
    check_panel_loaded(app)
    # Time for anything that goes wrong after the load to show.
    time.sleep(1.0)
    check(app.running(), f"the application exited after loading the panel: status {app.process.returncode}")
    app.check_no_criticals()


def test_panel_window():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with desktop.App(binary) as app:
        if desktop.on_wayland():
            test_on_wayland(app)
            return
        window = check_single_window(app)

        size = window.geometry().size
        check(size == INNER_SIZE, f"client area is {size[0]}x{size[1]}, expected 1280x800")

        check_no_frame(window)

        check_panel_loaded(app)

        check_page_under_buttons(window)
        check_min_size(window)


if __name__ == "__main__":
    desktop.run_test(test_panel_window)
