"""What frames may hand to the desktop, and a frame taking over the panel.

The default URL handler is a recorder (tests/support/url_recorder.py), so
every launch is a line in its log.

1. A frame of a foreign site in a panel page tries, without any click, two
   hundred mailto: frames, a 302 to mailto: and one to tel:, a meta refresh
   to mailto:, and location = 'mailto:...?attach=/etc/passwd': nothing is
   launched. Its two downloads without a click (a frame of a download, a
   download link clicked by script) save nothing. A click on its mailto: link is launched. A click on its link to
   a look-alike page with target=_top sends that page to the browser, and the
   panel page stays: its own mailto: link, clicked next, is launched and the
   look-alike page never ran in the window.
2. A back-office page that merely embeds a third-party frame opens nothing.
3. A panel page that calls open_outside 300 times at once gets a few
   launches (a burst of three, then one a second) and refusals for the rest;
   every call is answered, and a click a moment later still launches.
"""

import os
import time
import urllib.parse

import desktop
import windows_support as ws
from desktop import check

# demo/panel-site/panel/e2e/frames.html and demo/hostile-site/frames.html, in
# client-area coordinates of the window.
FRAME_LEFT, FRAME_TOP = 40, 100
FRAME_MAILTO_LINK = (FRAME_LEFT + 20 + 150, FRAME_TOP + 20 + 30)
FRAME_TOP_LINK = (FRAME_LEFT + 20 + 150, FRAME_TOP + 100 + 30)
PANEL_MAILTO_LINK = (40 + 180, 540 + 30)

PANEL_MAILTO = "mailto:suporte-painel@exemplo.com.br"
FRAME_MAILTO = "mailto:quadro-clicado@exemplo.com.br"
# Long enough for every attack of the hostile frame to have reached the
# navigation policy: they all start at its load, and the 200 frames load in
# well under a second here.
SETTLE_SECONDS = 3.0


def hostile(path):
    return os.environ["ZELVO_TEST_HOSTILE_ORIGIN"] + path


def link(**query):
    return "zelvo://panel/e2e/frames.html?" + urllib.parse.urlencode(query)


def wait_for_url(app, url, timeout=15):
    desktop.wait_until(lambda: url in app.opened_urls(), timeout,
                       what=f"{url} handed to the desktop (so far: {app.opened_urls()})")


def test_hostile_frame(binary):
    with ws.RecordingApp(binary, args=[link(frame=hostile("/frames.html"))]) as app:
        panel = app.wait_for_window("Zelvo")
        ws.wait_for_report("panel", app.started_at, pagina="quadros", passo="carregada", timeout=30)
        ws.wait_for_report("hostile", app.started_at, pagina="quadro-hostil", passo="ataques", timeout=30)
        # The redirects and the refresh were really asked for.
        for path in ("/redirect", "/refresh.html", "/download/sem-clique.txt"):
            desktop.wait_for_request(path, origin="hostile", since=app.started_at, timeout=15)
        time.sleep(SETTLE_SECONDS)
        check(app.opened_urls() == [], f"the frame launched without a click: {app.opened_urls()[:5]}")
        print("ok: no launch from 200 mailto: frames, redirects, a refresh or a script", flush=True)
        saved = sorted(p.name for p in app.downloads.iterdir())
        check(saved == [], f"the frame saved files without a click: {saved}")
        print("ok: no download from the frame without a click", flush=True)

        ws.click(panel, FRAME_MAILTO_LINK)
        wait_for_url(app, FRAME_MAILTO)
        print("ok: a clicked mailto: link in the frame is launched", flush=True)

        since = time.monotonic()
        ws.click(panel, FRAME_TOP_LINK)
        look_alike = hostile("/parecido.html")
        wait_for_url(app, look_alike)
        ws.click(panel, PANEL_MAILTO_LINK)
        wait_for_url(app, PANEL_MAILTO)
        check(not ws.reports("hostile", since, pagina="parecido"), "the look-alike page ran in the panel window")
        check(app.opened_urls() == [FRAME_MAILTO, look_alike, PANEL_MAILTO],
              f"unexpected launches: {app.opened_urls()}")
        print("ok: the frame's top navigation went to the browser and the panel page stayed", flush=True)


def test_backoffice_third_party_frame(binary):
    backoffice_page = (os.environ["ZELVO_TEST_BACKOFFICE_ORIGIN"] + "/e2e/third-party.html?"
                       + urllib.parse.urlencode({"frame": hostile("/frames.html")}))
    with ws.RecordingApp(binary, args=[link(goto=backoffice_page)]) as app:
        ws.wait_for_report("backoffice", app.started_at, pagina="terceiros", passo="carregada", timeout=30)
        time.sleep(SETTLE_SECONDS)
        check(app.opened_urls() == [], f"the back-office page's frame opened {app.opened_urls()}")
        print("ok: a back-office page with a third-party frame opens nothing", flush=True)


def test_open_outside_flood(binary):
    with ws.RecordingApp(binary, args=[link(flood=300)]) as app:
        panel = app.wait_for_window("Zelvo")
        report = ws.wait_for_report("panel", app.started_at, pagina="quadros", passo="enxurrada", timeout=30)
        query = dict(urllib.parse.parse_qsl(report.target.split("?", 1)[1]))
        accepted, refused, milliseconds = (int(n) for n in query["resultado"].split(","))
        check(accepted + refused == 300, f"{accepted} + {refused} calls answered, not 300")
        # A burst of three, and one more for every second that the flood
        # lasted (a loaded machine may take a while to answer 300 calls).
        check(3 <= accepted <= 3 + milliseconds // 1000 + 1,
              f"{accepted} of 300 calls were launched in {milliseconds} ms")
        desktop.wait_until(lambda: len(app.opened_urls()) == accepted, 15,
                           what=f"{accepted} launches recorded (so far {len(app.opened_urls())})")
        time.sleep(1.5)
        ws.click(panel, PANEL_MAILTO_LINK)
        wait_for_url(app, PANEL_MAILTO)
        check(len(app.opened_urls()) == accepted + 1, f"unexpected launches: {app.opened_urls()}")
        print(f"ok: 300 open_outside calls launched {accepted}, refused {refused} ({milliseconds} ms)", flush=True)


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    test_hostile_frame(binary)
    test_backoffice_third_party_frame(binary)
    test_open_outside_flood(binary)


if __name__ == "__main__":
    desktop.run_test(main)
