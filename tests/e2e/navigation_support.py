"""Helpers for the navigation and load-failure tests: the fixed layout of
demo/panel-site/panel/e2e/navigation.html and of the hostile frames it shows,
its deep links, its reports, and the error page's button read from the
screen."""

import os
import time
import urllib.parse

import desktop
import windows_support as ws

# demo/panel-site/panel/e2e/navigation.html, in client-area coordinates.
FRAME_LEFT, FRAME_TOP = 40, 100
PANEL_MAILTO_LINK = (40 + 180, 540 + 30)
PANEL_BACKOFFICE_LINK = (40 + 180, 620 + 30)
# demo/hostile-site/queda.html inside that frame.
FRAME_TOP_LINK = (FRAME_LEFT + 20 + 150, FRAME_TOP + 20 + 30)

PANEL_MAILTO = "mailto:suporte-painel@exemplo.com.br"
ERROR_BUTTON_BLUE = (0x1F, 0x6F, 0xEB)


def origin(name):
    return os.environ[{"panel": "ZELVO_TEST_PANEL_ORIGIN", "backoffice": "ZELVO_TEST_BACKOFFICE_ORIGIN",
                       "hostile": "ZELVO_TEST_HOSTILE_ORIGIN", "idp": "ZELVO_TEST_IDP_ORIGIN"}[name]]


def link(**query):
    """The deep link that opens the panel window on navigation.html with `query`."""
    return "zelvo://panel/e2e/navigation.html?" + urllib.parse.urlencode(query)


def report(since, step, timeout=30):
    return ws.wait_for_report("panel", since, timeout=timeout, pagina="navegacao", passo=step)


def error_button(window):
    """The error page's blue button as a (box, pixels) blob, or None."""
    g = window.geometry()
    shot = desktop.Screenshot.of_screen(g.x, g.y, g.width, g.height)
    found = desktop.blobs(shot, (0, 0, g.width, g.height),
                          lambda rgb: desktop.colour_distance(rgb, ERROR_BUTTON_BLUE) <= 12)
    buttons = [b for b in found if b[1] > 1500 and 100 <= b[0][2] - b[0][0] <= 320]
    return buttons[0] if buttons else None


def check_no_error_page(window, seconds, what):
    """Watches the window for `seconds`: the error page never shows."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop.check(error_button(window) is None, f"the error page showed {what}")
        time.sleep(0.5)


def requests_for(path, origin_name, since, method=None):
    return [r for r in desktop.requests(origin_name, since)
            if r.path == path and (method is None or r.method == method)]
