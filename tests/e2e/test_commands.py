"""The desktop commands, driven from real panel pages in the real application.

The panel window opens on demo/panel-site/panel/e2e/commands.html (through a
deep link), whose load handler calls the Badging and Notification APIs and
reports each outcome to the demo site. The test checks what reached the
desktop's side: the launcher-entry watcher sees the badge signals, the fake
notification daemon sees the notifications, and the URL recorder (the default
handler of the private XDG profile) sees the foreign link. Then it checks the
refusals: a back-office page may not send a notification, a cross-origin frame
inside a panel page cannot reach the command channel, and a back-office page
embedded in one is not loaded at all.

In a Wayland session nothing can be clicked: the page's own sequence, the
badge signals and the notifications are checked, and the application must log
no critical of its own.
"""

import time

import commands_support as support
import desktop
from desktop import check

APP_URI = "application://br.com.zelvo.desktop.desktop"
FOREIGN_LINK = "https://www.example.com/e2e/caminho?x=1"
TITLE_LIMIT = 120
# The long title the page sends: 130 characters, several of them two bytes
# long in UTF-8, so a cut by bytes would end elsewhere.
LONG_TITLE = ("Ação número 0123456789 — " * 6)[:130]

# Element centres of commands.html, in client coordinates.
FOREIGN_LINK_AT = (200, 140)
BACKOFFICE_LINK_AT = (200, 220)
SANDBOXED_FRAME_BUTTON_AT = (200, 300)
# On the back-office page.
PANEL_LINK_AT = (200, 140)


def check_page_sequence(app):
    since = app.started_at
    environment = support.wait_for_report("ambiente", since=since)
    check(environment == "function,app",
          f"the panel page should see the bridge's setAppBadge and zelvoDesktop, it reported {environment!r}")
    support.wait_for_report("sequencia", since=since, timeout=30)
    expected = [("contador-3", "ok:null"), ("contador-marca", "ok:null"), ("contador-limpo", "ok:null"),
                ("notificacao-curta", "show"), ("notificacao-longa", "show")]
    for step, result in expected:
        got = support.report_of(step, since=since)
        check(got == result, f"the page's {step} ended with {got!r}, expected {result!r}")


def check_badges(watcher):
    updates = desktop.wait_until(lambda: (lambda e: e if len(e) >= 3 else None)(watcher.entries()), 10,
                                 what="three LauncherEntry Update signals")
    check(len(updates) == 3, f"expected exactly three Update signals, got {updates}")
    for update in updates:
        check(update["app_uri"] == APP_URI, f"Update signal for {update['app_uri']!r}, expected {APP_URI!r}")
    count3, mark, cleared = (u["properties"] for u in updates)
    check(count3.get("count") == 3 and count3.get("count-visible") is True and not count3.get("urgent"),
          f"setAppBadge(3) should show the count 3, the signal carried {count3}")
    check(mark.get("urgent") is True and mark.get("count-visible") is False,
          f"setAppBadge() should mark the icon urgent without a visible count, the signal carried {mark}")
    check(cleared.get("count-visible") is False and not cleared.get("urgent"),
          f"clearAppBadge() should hide the count and the mark, the signal carried {cleared}")


def check_notifications(daemon):
    shown = desktop.wait_until(lambda: (lambda e: e if len(e) >= 2 else None)(daemon.entries()), 10,
                               what="two Notify calls")
    check(len(shown) == 2, f"expected exactly two notifications, the daemon got {shown}")
    first, second = shown
    check((first["summary"], first["body"]) == ("título", "corpo"),
          f"the first notification should read título/corpo, it read {first['summary']!r}/{first['body']!r}")
    expected = LONG_TITLE[:TITLE_LIMIT]
    check(second["summary"] == expected,
          f"a 130-character title should arrive as its first {TITLE_LIMIT} characters {expected!r}, "
          f"it arrived as {second['summary']!r} ({len(second['summary'])} characters)")


def check_foreign_link(window, recorder):
    clicked_at = time.monotonic()
    window.click(*FOREIGN_LINK_AT)
    result = support.wait_for_report("clique-externo", since=clicked_at)
    check(result == "cancelado", f"the page saw the foreign link click as {result!r}, expected it cancelled")
    desktop.wait_until(recorder.urls, 10, what="the URL recorder to receive the foreign link")
    # The page reports 1.5 s after the click that it is still there; by then a
    # second hand-over (by the navigation policy, say) would have happened too.
    still_here = support.wait_for_report("ainda-aqui", since=clicked_at, timeout=10)
    check(still_here == "/panel/e2e/commands.html",
          f"the panel window left its page after the click: it reported {still_here!r}")
    time.sleep(0.5)
    urls = recorder.urls()
    check(urls == [FOREIGN_LINK], f"the default handler should get {FOREIGN_LINK!r} exactly once, it got {urls}")


def check_sandboxed_frame(window, daemon):
    """A frame with an opaque origin inside the panel page reaches nothing."""
    clicked_at = time.monotonic()
    window.click(*SANDBOXED_FRAME_BUTTON_AT)
    support.wait_for_report("fim", since=clicked_at, timeout=20)
    expected = {"lugar": "quadro", "ponte-propria": "undefined", "manipulador": "undefined",
                "ponte-do-pai": "erro:SecurityError", "evento-no-pai": "erro:SecurityError"}
    for step, result in expected.items():
        got = support.report_of(step, since=clicked_at)
        check(got == result, f"inside the sandboxed frame, {step} gave {got!r}, expected {result!r}")
    # The request the frame put on its own document finds no relay there.
    time.sleep(1.0)
    check(len(daemon.entries()) == 2, f"the sandboxed frame caused a notification: {daemon.entries()[2:]}")


def check_backoffice_refusal(app, window, daemon):
    clicked_at = time.monotonic()
    window.click(*BACKOFFICE_LINK_AT)
    bridge = support.wait_for_report("ponte", origin="backoffice", since=clicked_at)
    check(bridge == "object", f"the back-office page should have the shell bridge, it saw {bridge!r}")
    result = support.wait_for_report("notify", origin="backoffice", since=clicked_at)
    check(result.startswith("rejeitada:") and "notify" in result,
          f"notify from a back-office page should be rejected with a text naming the command, "
          f"the page got {result!r}")
    time.sleep(1.0)
    check(len(daemon.entries()) == 2, f"the refused notify still reached the daemon: {daemon.entries()[2:]}")
    return desktop.wait_until(lambda: app.windows("Teste de comandos — back-office"), 10,
                              what="the back-office window")[0]


def check_embedded_backoffice(backoffice_window, daemon):
    """A back-office page embedded in a panel page never runs at all.

    A frame never switches windows nor loads anything of the other window's
    site: the back-office is not even asked for the page, and no notification
    is shown.
    """
    clicked_at = time.monotonic()
    backoffice_window.click(*PANEL_LINK_AT)
    inserted = support.wait_for_report("iframe", since=clicked_at)
    check(inserted.startswith("http://localhost:18432/"), f"the panel page embedded {inserted!r}")
    time.sleep(3.0)
    asked = [r.target for r in desktop.requests("backoffice", clicked_at) if r.path == "/e2e/frame.html"]
    check(not asked, f"the panel page's frame reached the back-office: {asked}")
    check(len(daemon.entries()) == 2, f"the embedded back-office page caused a notification: "
                                      f"{daemon.entries()[2:]}")
    panel_frames = [r for r in support.reports("panel", clicked_at) if r[0] == "lugar"]
    check(not panel_frames, f"a frame reported from the panel origin: {panel_frames}")


def test_commands():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    recorder = support.UrlRecorder()
    with support.launcher_entry_watcher() as watcher, support.notification_daemon() as daemon:
        with desktop.App(binary, args=[support.panel_page_link("commands.html")], env=recorder.env()) as app:
            window = None if desktop.on_wayland() else app.wait_for_window("Zelvo")
            check_page_sequence(app)
            check_badges(watcher)
            check_notifications(daemon)
            if not desktop.x11_only("the clicks on the foreign link, the sandboxed frame and the back-office link"):
                app.check_no_criticals()
                return
            check_foreign_link(window, recorder)
            check_sandboxed_frame(window, daemon)
            backoffice_window = check_backoffice_refusal(app, window, daemon)
            check_embedded_backoffice(backoffice_window, daemon)
            check(len(recorder.urls()) == 1, f"the default handler got more URLs: {recorder.urls()}")


if __name__ == "__main__":
    desktop.run_test(test_commands)
