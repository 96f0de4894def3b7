"""The page-drawn title bar and printing, under openbox, in the real application.

The panel window opens on demo/panel-site/panel/e2e/title-bar.html (through a
deep link): a 56 px strip with one button in it, a print button and a link to
the back-office's print page. The test presses and drags with xdotool and
reads the outcome from X (window position, _NET_WM_STATE, new top-level
windows) and from the pages' reports to the demo site.
"""

import subprocess
import time

import commands_support as support
import desktop
from desktop import check

# Client coordinates on title-bar.html.
STRIP_PLAIN = (900, 28)       # plain strip, clear of the window buttons and the strip's button
STRIP_BUTTON = (680, 28)      # the button inside the strip
PRINT_BUTTON = (200, 140)
BACKOFFICE_LINK = (200, 220)
# On the back-office's print.html.
BACKOFFICE_PRINT_BUTTON = (200, 140)

DRAG = (150, 100)
TOLERANCE = 6
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def double_click(window, point):
    g = window.geometry()
    desktop.pointer_move(g.x + point[0], g.y + point[1])
    subprocess.run(["xdotool", "click", "--repeat", "2", "--delay", "120", "1"], check=True, timeout=10)


def check_css_properties(app):
    for name, expected in (("titlebar-area-height", "56px"), ("titlebar-area-x", "88px")):
        value = support.wait_for_report(name, since=app.started_at)
        check(value == expected, f"the page reads --{name} as {value!r}, expected {expected!r}")


def check_drag_moves(window):
    before = window.settled_geometry()
    window.drag(STRIP_PLAIN, (STRIP_PLAIN[0] + DRAG[0], STRIP_PLAIN[1] + DRAG[1]), steps=15)
    target = (before.x + DRAG[0], before.y + DRAG[1])

    def arrived(g):
        return abs(g.x - target[0]) <= TOLERANCE and abs(g.y - target[1]) <= TOLERANCE
    try:
        window.wait_for_geometry(arrived, timeout=5, what="the dragged window")
    except desktop.TestFailure:
        after = window.geometry()
        raise desktop.TestFailure(
            f"a drag by {DRAG} on the strip should move the window from ({before.x}, {before.y}) to "
            f"about {target}, it is at ({after.x}, {after.y})")


def check_button_keeps_window(window):
    before = window.settled_geometry()
    window.drag(STRIP_BUTTON, (STRIP_BUTTON[0] + DRAG[0], STRIP_BUTTON[1] + DRAG[1]), steps=15)
    after = window.settled_geometry()
    check((after.x, after.y) == (before.x, before.y),
          f"a drag that starts on the strip's button moved the window from ({before.x}, {before.y}) "
          f"to ({after.x}, {after.y})")
    clicked_at = time.monotonic()
    window.click(*STRIP_BUTTON)
    support.wait_for_report("botao-barra", since=clicked_at, timeout=10)
    after = window.settled_geometry()
    check((after.x, after.y) == (before.x, before.y),
          f"a click on the strip's button moved the window to ({after.x}, {after.y})")


def check_double_click_maximizes(window):
    normal = window.settled_geometry()
    double_click(window, STRIP_PLAIN)
    try:
        desktop.wait_until(lambda: MAXIMIZED <= window.net_wm_state(), 5, what="the maximized state")
    except desktop.TestFailure:
        raise desktop.TestFailure(f"a double click on the strip should maximize the window; "
                                  f"_NET_WM_STATE is {sorted(window.net_wm_state())}")
    maximized = window.settled_geometry()
    check(maximized.width > normal.width and maximized.height > normal.height,
          f"the maximized window is {maximized.size}, not larger than {normal.size}")

    double_click(window, STRIP_PLAIN)
    try:
        desktop.wait_until(lambda: not (MAXIMIZED & window.net_wm_state()), 5, what="the restored state")
    except desktop.TestFailure:
        raise desktop.TestFailure(f"a second double click should restore the window; "
                                  f"_NET_WM_STATE is {sorted(window.net_wm_state())}")
    restored = window.settled_geometry()
    check(restored.size == normal.size, f"the restored window is {restored.size}, expected {normal.size}")


def check_panel_print_opens_dialog(app, window):
    known = {w.id for w in app.windows()}
    clicked_at = time.monotonic()
    window.click(*PRINT_BUTTON)
    support.wait_for_report("impressao", since=clicked_at, timeout=10)
    dialogs = desktop.wait_until(lambda: support.new_windows(app, known), 15,
                                 what="the print dialog (a new top-level window of the application)")
    for dialog in dialogs:
        subprocess.run(["wmctrl", "-i", "-c", dialog.hex_id], timeout=10)
    desktop.wait_until(lambda: not support.new_windows(app, known), 10, what="the print dialog to close")


def check_backoffice_print_refused(app, window):
    clicked_at = time.monotonic()
    window.click(*BACKOFFICE_LINK)
    height = support.wait_for_report("carregada", origin="backoffice", since=clicked_at)
    check(height == "56px", f"the back-office page reads --titlebar-area-height as {height!r}")
    backoffice = desktop.wait_until(lambda: app.windows("Teste de impressão — back-office"), 15,
                                    what="the back-office window")[0]
    known = {w.id for w in app.windows()}
    clicked_at = time.monotonic()
    backoffice.click(*BACKOFFICE_PRINT_BUTTON)
    # A refused print returns at once.
    desktop.wait_until(lambda: ("impressao", "voltou") in support.reports("backoffice", clicked_at), 10,
                       what="window.print() in the back-office page to return")
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        extra = support.new_windows(app, known)
        check(not extra, f"window.print() in a back-office page opened a window: {extra}")
        time.sleep(0.2)


def test_title_bar():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with desktop.App(binary, args=[support.panel_page_link("title-bar.html")]) as app:
        window = app.wait_for_window("Zelvo")
        check_css_properties(app)
        window.activate()
        check_drag_moves(window)
        check_button_keeps_window(window)
        check_double_click_maximizes(window)
        check_panel_print_opens_dialog(app, window)
        check_backoffice_print_refused(app, window)


if __name__ == "__main__":
    desktop.run_test(test_title_bar)
