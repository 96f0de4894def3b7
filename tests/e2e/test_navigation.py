"""Which navigations are the panel page's own, told by what the engine says
for certain (never by the Referer), each rule beside its legitimate twin, in
the real application under openbox with the demo site's four sites.

1. Sign-in elsewhere: a panel page that sends no Referer sends its window, by
   script after an await, to the sign-in stand-in (another site, answering
   with Referrer-Policy: no-referrer), whose page submits its form by script
   and answers with two 303s back to the panel: the window ends back on the
   panel page and nothing goes to the browser.
2. Scripted mailto: the panel page's own `location = 'mailto:...'` after an
   await (a page without foreign frames) is launched; a foreign frame's same
   move is not.
3. A foreign frame that embeds a back-office address, again and again, and
   sends itself there, without a click: no back-office window, no request to
   the back-office at all. The panel's own back-office link then switches
   windows.
4. A foreign frame's link that takes the whole window to a server that drops
   the connection: no error page at that address, no retry, and the panel
   page stays (its mailto: link still works). The panel page's own load of
   that address gets the error page, and its retry.

In a Wayland session, where no window can be listed or clicked, 1 and 2 run
whole but the clicked twins, 3 checks that the back-office got no request,
and 4 is left to X11.
"""

import time

import desktop
import navigation_support as nav
import windows_support as ws
from desktop import check

SETTLE_SECONDS = 3.0


def wait_for_launch(app, url, timeout=15):
    desktop.wait_until(lambda: url in app.opened_urls(), timeout,
                       what=f"{url} handed to the desktop (so far: {app.opened_urls()})")


def test_sign_in_elsewhere(binary):
    with ws.RecordingApp(binary, args=[nav.link(entrar=nav.origin("idp"))]) as app:
        if not desktop.on_wayland():
            app.wait_for_window("Zelvo")
        nav.report(app.started_at, "voltou", timeout=40)
        idp = [(r.method, r.path) for r in desktop.requests("idp", app.started_at)]
        check(idp[:3] == [("GET", "/entrar"), ("POST", "/entrar"), ("GET", "/passo")],
              f"the sign-in stand-in saw {idp}")
        time.sleep(1)
        check(app.opened_urls() == [], f"the sign-in went to the browser: {app.opened_urls()}")
        print("ok: a sign-in elsewhere without a Referer, with a scripted form and 303s, came back "
              "to the panel", flush=True)


def test_scripted_mailto(binary):
    with ws.RecordingApp(binary, args=[nav.link(mailto=1)]) as app:
        nav.report(app.started_at, "pediu-mailto")
        wait_for_launch(app, "mailto:roteiro-painel@exemplo.com.br")
        print("ok: the panel page's scripted mailto: after an await was launched", flush=True)

    with ws.RecordingApp(binary, args=[nav.link(frame=nav.origin("hostile") + "/mailto.html")]) as app:
        ws.wait_for_report("hostile", app.started_at, timeout=30, pagina="quadro-mailto", passo="pediu-mailto")
        time.sleep(SETTLE_SECONDS)
        check(app.opened_urls() == [], f"a foreign frame's scripted mailto: was launched: {app.opened_urls()}")
        if desktop.on_wayland():
            print("ok: a foreign frame's scripted mailto: was not launched", flush=True)
            return
        panel = app.wait_for_window("Zelvo")
        ws.click(panel, nav.PANEL_MAILTO_LINK)
        wait_for_launch(app, nav.PANEL_MAILTO)
        check(app.opened_urls() == [nav.PANEL_MAILTO], f"unexpected launches: {app.opened_urls()}")
        print("ok: a foreign frame's scripted mailto: was not launched; the panel's link was", flush=True)


def test_backoffice_from_a_frame(binary):
    target = nav.origin("backoffice") + "/e2e/windows.html"
    frame = nav.origin("hostile") + "/backoffice.html?alvo=" + target
    with ws.RecordingApp(binary, args=[nav.link(frame=frame, backoffice=target)]) as app:
        ws.wait_for_report("hostile", app.started_at, timeout=30, pagina="quadro-backoffice", passo="ataques")
        time.sleep(SETTLE_SECONDS)
        reached = desktop.requests("backoffice", app.started_at)
        check(not reached, f"the foreign frame reached the back-office: {[r.target for r in reached]}")
        if desktop.on_wayland():
            print("ok: a foreign frame never reached the back-office", flush=True)
            return
        panel = app.wait_for_window("Zelvo")
        check(not app.windows(ws.BACKOFFICE_TEST_TITLE) and not app.windows("Backoffice Zelvo"),
              "the foreign frame brought the back-office window up")
        check(app.windows("Zelvo"), "the panel window went away")
        print("ok: a foreign frame never switched windows nor reached the back-office", flush=True)

        since = time.monotonic()
        ws.click(panel, nav.PANEL_BACKOFFICE_LINK)
        desktop.wait_for_request("/e2e/windows.html", origin="backoffice", since=since, timeout=20)
        app.wait_for_window(ws.BACKOFFICE_TEST_TITLE)
        print("ok: the panel's own back-office link switched windows", flush=True)


def test_frame_top_to_a_dropping_server(binary):
    with ws.RecordingApp(binary, args=[nav.link(frame=nav.origin("hostile") + "/queda.html")]) as app:
        panel = app.wait_for_window("Zelvo")
        nav.report(app.started_at, "carregada")
        desktop.wait_for_request("/queda.html", origin="hostile", since=app.started_at, timeout=20)
        time.sleep(1)
        since = time.monotonic()
        ws.click(panel, nav.FRAME_TOP_LINK)
        first = desktop.wait_for_request("/drop", origin="hostile", since=since, timeout=15)
        nav.check_no_error_page(panel, 8, "for a foreign frame's navigation of the whole window")
        # The network library may send an idempotent request once more at
        # once on a connection it reused; the app's retries come seconds
        # later.
        later = [r for r in nav.requests_for("/drop", "hostile", since) if r.time > first.time + 1.5]
        check(not later, f"the failed address was tried again: {len(later)} more requests")
        ws.click(panel, nav.PANEL_MAILTO_LINK)
        wait_for_launch(app, nav.PANEL_MAILTO)
        check(app.opened_urls() == [nav.PANEL_MAILTO], f"unexpected launches: {app.opened_urls()}")
        print("ok: a foreign frame's failed navigation of the whole window left the panel page alone",
              flush=True)

    with ws.RecordingApp(binary, args=[nav.link(falhar="/drop")]) as app:
        panel = app.wait_for_window("Zelvo")
        first = desktop.wait_for_request("/drop", since=app.started_at, timeout=20)
        desktop.wait_until(lambda: nav.error_button(panel), 15, what="the error page for the panel's own load")
        desktop.wait_until(lambda: [r for r in nav.requests_for("/drop", "panel", first.time)
                                    if r.time > first.time + 1.5], 20, what="the error page's retry")
        print("ok: the panel page's own failed load got the error page and its retry", flush=True)


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    test_sign_in_elsewhere(binary)
    test_scripted_mailto(binary)
    test_backoffice_from_a_frame(binary)
    if not desktop.on_wayland():
        test_frame_top_to_a_dropping_server(binary)


if __name__ == "__main__":
    desktop.run_test(main)
