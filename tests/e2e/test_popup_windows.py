"""Popups cannot pass themselves off as the panel window: their title names
the origin of their page, and none lands exactly over a window of the
application; the panel's own popups go where they ask. Under openbox.

The panel window opens demo/panel-site/panel/e2e/popups.html with
demo/hostile-site/cover.html (another site) in its frame, and is put at a
known place and size first.

1. The panel's own popup, 500x400 at 200,150: that size at that place,
   titled after its page and the panel's origin.
2. One click in the foreign frame opens about:blank asking for the panel
   window's exact place and size, writes a look-alike sign-in into it and
   titles it "Zelvo": the window is titled "Zelvo — <the frame's origin>"
   (never "Zelvo" alone) and stands one cascade step below and to the right
   of the panel window, not on its rectangle.
"""

import time
import urllib.parse

import commands_support as reports
import desktop
from desktop import check
import desktop_integration_support as support
import downloads_support as ds
import windows_support as ws

PANEL_PLACE = (100, 80, 1280, 800)
CASCADE_STEP = 32
# Centres of the controls of popups.html and, inside its frame at 40,200, of
# cover.html, in client-area coordinates.
OWN_POPUP_BUTTON = (40 + 180, 100 + 30)
COVER_BUTTON = (40 + 20 + 150, 200 + 20 + 30)
OWN_POPUP_PLACE = (200, 150, 500, 400)
POPUP_PAGE_TITLE = "Janela pequena (teste)"


def place(window, x, y, width, height):
    """Moves and resizes a window and waits until X reports that geometry."""
    window.resize(width, height)
    window.move(x, y)
    return window.wait_for_geometry(lambda g: (g.x, g.y, g.width, g.height) == (x, y, width, height),
                                    timeout=10, what=f"the window at {width}x{height}+{x}+{y}")


def frame_corner(window):
    """Where the window's frame starts: what a page's left and top ask for."""
    geometry = window.geometry()
    extents = window.frame_extents() or (0, 0, 0, 0)
    return (geometry.x - extents[0], geometry.y - extents[2])


def new_window(app, known, what):
    return desktop.wait_until(lambda: [w for w in app.windows() if w.id not in known], 20, what=what)[0]


def check_own_popup(app, panel):
    known = {w.id for w in app.windows()}
    since = time.monotonic()
    ws.click(panel, OWN_POPUP_BUTTON)
    check(reports.wait_for_report("janela", since=since) == "aberta", "the panel's own popup was refused")
    title = ws.popup_title(POPUP_PAGE_TITLE, ws.panel_origin())
    popup = desktop.wait_until(lambda: [w for w in app.windows(title) if w.id not in known], 20,
                               what=f"a window titled {title!r}")[0]
    x, y, width, height = OWN_POPUP_PLACE
    popup.wait_for_geometry(lambda g: g.size == (width, height), timeout=10,
                            what=f"the panel's popup to be {width}x{height}")
    corner = desktop.wait_until(lambda: (lambda c: c if c == (x, y) else None)(frame_corner(popup)), 10,
                                what=f"the panel's popup at {x},{y}")
    print(f"the panel's own popup: {title!r} at {corner}, {width}x{height}", flush=True)
    ws.close_request(popup)
    desktop.wait_until(lambda: popup.id not in {w.id for w in desktop.top_level_windows()}, 10,
                       what="the panel's popup to close")


def check_covering_popup(app, panel):
    known = {w.id for w in app.windows()}
    since = time.monotonic()
    ws.click(panel, COVER_BUTTON)
    title = ws.popup_title("Zelvo", ds.hostile_origin())
    deadline = time.monotonic() + 20
    popup = None
    # Watched from the click on: no window but the panel's may be titled
    # "Zelvo" alone at any moment.
    while time.monotonic() < deadline:
        alone = [w for w in app.windows("Zelvo") if w.id != panel.id]
        check(not alone, f"a popup of the foreign frame was titled \"Zelvo\" alone: {alone}")
        found = [w for w in app.windows(title) if w.id not in known]
        if found:
            popup = found[0]
            break
        time.sleep(0.05)
    check(popup is not None, f"no window titled {title!r}; the application's windows: {app.windows()}"
          f" (the frame reported {reports.report_of('cobrir', 'hostile', since)!r})")
    check(reports.report_of("cobrir", "hostile", since) == "aberta", "the frame did not report its popup")
    x, y, width, height = PANEL_PLACE
    expected = (x + CASCADE_STEP, y + CASCADE_STEP)
    corner = desktop.wait_until(lambda: (lambda c: c if c == expected else None)(frame_corner(popup)), 10,
                                what=f"the covering popup one cascade step from the panel, at {expected}")
    geometry = popup.geometry()
    check((geometry.x, geometry.y, geometry.width, geometry.height) != PANEL_PLACE,
          f"the covering popup lies on the panel window's rectangle {PANEL_PLACE}")
    print(f"the foreign frame's popup: {title!r} at {corner} (asked for {x},{y}), "
          f"{geometry.width}x{geometry.height}", flush=True)
    time.sleep(1.0)
    now = [w.title for w in app.windows() if w.id == popup.id]
    check(now == [title], f"the covering popup's title went from {title!r} to {now}")
    ws.close_request(popup)


def test_popup_windows():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    x, y, width, height = PANEL_PLACE
    frame = f"{ds.hostile_origin()}/cover.html?" + urllib.parse.urlencode(
        {"left": x, "top": y, "width": width, "height": height})
    link = reports.panel_page_link("popups.html") + "?" + urllib.parse.urlencode({"frame": frame})
    with desktop.App(binary, args=[link]) as app:
        panel = app.wait_for_window(support.PANEL_TITLE)
        reports.wait_for_report("carregada", since=app.started_at)
        reports.wait_for_report("carregada", origin="hostile", since=app.started_at)
        place(panel, *PANEL_PLACE)
        panel.activate()
        time.sleep(0.5)
        check_own_popup(app, panel)
        print("ok: the panel's own popup goes where it asked, titled with its origin", flush=True)
        check_covering_popup(app, panel)
        print("ok: a foreign frame's look-alike popup names its origin and does not cover the panel", flush=True)


if __name__ == "__main__":
    desktop.run_test(test_popup_windows)
