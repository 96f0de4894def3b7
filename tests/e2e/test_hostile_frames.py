"""A foreign page in a frame of a panel page, and a popup it opens, against
the panel window's privileges, in the real application under openbox.

The panel window opens demo/panel-site/panel/e2e/downloads.html with
demo/hostile-site/privileges.html (the foreign origin) in its frame, through a
zelvo:// link. The frame reports to its own origin; the test clicks its
buttons with xdotool:

1. its window.print(), with a click, opens no dialog and returns at once;
2. its full screen is refused: the panel page gave the frame the delegation
   and keeps it (the shell leaves the page's attributes alone), the frame's
   document gets out of full screen at once and the window never goes full
   screen, not even for a moment;
3. its pointer lock is refused;
4. a popup of the panel's own site that it opens is not the panel window: no
   zelvoDesktop, its notify and its toggle-maximize are refused naming its own
   label popup-N, no notification is shown, the panel window is not
   maximized, and its window.print() opens no dialog; its title names the
   panel's origin, whose page it shows.
"""

import time

import commands_support as support
import desktop
import downloads_support as ds
import windows_support as ws
from desktop import check

PRIVILEGES_PAGE = "privileges.html"
POPUP_PAGE_TITLE = "Sonda de janela (teste)"


def button(top):
    """A button of privileges.html, in the window's client-area coordinates."""
    return (ds.FRAME_LEFT + 20 + 150, ds.FRAME_TOP + top + 30)


FULL_SCREEN_BUTTON = button(20)
POINTER_BUTTON = button(100)
POPUP_BUTTON = button(180)
PRINT_BUTTON = button(260)
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def wait_for(origin, step, result, since, timeout=20):
    desktop.wait_until(lambda: (step, result) in support.reports(origin, since), timeout,
                       what=f"the {origin} page's report {step}={result}")


def check_no_new_window(app, known, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        extra = support.new_windows(app, known)
        check(not extra, f"{what} opened a window: {extra}")
        time.sleep(0.2)


def check_frame_print(app, panel):
    known = {w.id for w in app.windows()}
    since = time.monotonic()
    ws.click(panel, PRINT_BUTTON)
    wait_for("hostile", "impressao", "voltou", since)
    check_no_new_window(app, known, 3, "window.print() in a foreign frame")


def check_frame_full_screen(panel):
    since = time.monotonic()
    ws.click(panel, FULL_SCREEN_BUTTON)
    # The window is watched the whole time the frame tries: the window
    # must not follow it even for a moment.
    while support.report_of("tela-cheia", "hostile", since) is None:
        check("_NET_WM_STATE_FULLSCREEN" not in panel.net_wm_state(),
              "the panel window went full screen for a foreign frame")
        check(time.monotonic() - since < 30, "the foreign frame did not report its full screen")
        time.sleep(0.05)
    result = support.report_of("tela-cheia", "hostile", since)
    check(result == "recusada", f"the foreign frame's full screen was {result!r}, "
          f"error {support.report_of('tela-cheia-erro', 'hostile', since)!r}")
    check("_NET_WM_STATE_FULLSCREEN" not in panel.net_wm_state(), "the panel window went full screen")


def check_frame_pointer_lock(panel):
    since = time.monotonic()
    ws.click(panel, POINTER_BUTTON)
    result = support.wait_for_report("ponteiro", origin="hostile", since=since)
    check(result == "livre", f"the foreign frame's pointer lock was {result!r}")


def check_popup(app, panel, daemon):
    known = {w.id for w in app.windows()}
    since = time.monotonic()
    ws.click(panel, POPUP_BUTTON)
    wait_for("hostile", "janela", "aberta", since)
    title = ws.popup_title(POPUP_PAGE_TITLE, ws.panel_origin())
    popup = desktop.wait_until(lambda: app.windows(title), 20, what=f"the window {title!r}")[0]
    marker = support.wait_for_report("sonda-zelvoDesktop", since=since)
    check(marker == "undefined", f"the popup sees zelvoDesktop as {marker!r}")
    for step in ("sonda-notify", "sonda-maximizar"):
        refusal = support.wait_for_report(step, since=since)
        check(refusal.startswith("o comando \"") and "não é permitido para esta página na janela \"popup-" in refusal,
              f"the popup's {step} was answered {refusal!r}, not refused as its own window's")
    wait_for("panel", "sonda-impressao", "voltou", since)
    check(not (MAXIMIZED & panel.net_wm_state()), "the popup's toggle-maximize maximized the panel window")
    check(not any(n.get("summary") == "Sonda" for n in daemon.notifications()),
          "the popup's notify reached the notification service")
    check_no_new_window(app, known | {popup.id}, 3, "the popup's window.print()")
    ws.close_request(popup)


def test_hostile_frames(binary, log_dir):
    link = ds.test_link(frame=f"{ds.hostile_origin()}/{PRIVILEGES_PAGE}")
    with ws.FakeNotificationDaemon(log_dir / "notifications.log") as daemon, \
            desktop.App(binary, args=[link]) as app:
        panel = app.wait_for_window("Zelvo")
        support.wait_for_report("carregada", origin="hostile", since=app.started_at)
        delegation = support.wait_for_report("quadro-tela-cheia", since=app.started_at)
        check(delegation == "true", f"the panel page's frame lost the allowfullscreen the page gave it: {delegation}")
        panel.activate()
        time.sleep(0.5)
        check_frame_print(app, panel)
        print("ok: a foreign frame's window.print() opens no dialog", flush=True)
        check_frame_full_screen(panel)
        print("ok: a foreign frame's full screen is refused", flush=True)
        check_frame_pointer_lock(panel)
        print("ok: a foreign frame's pointer lock is refused", flush=True)
        check_popup(app, panel, daemon)
        print("ok: a popup of the panel's site is judged as its own window", flush=True)


def main():
    desktop.require_test_bed()
    test_hostile_frames(desktop.app_binary(), desktop.artifact_dir())


if __name__ == "__main__":
    desktop.run_test(main)
