"""Quit and close are the application's keys, whatever the page does with
keys; reload and zoom stay the page's first. Typed with xdotool under
openbox, with a tray host (the fake StatusNotifierWatcher), so that a close
request hides the panel window.

demo/panel-site/panel/e2e/shortcuts.html reports each load and each key it
keeps; after the key "p" it keeps every key (preventDefault()). With ?frame=
it shows demo/hostile-site/keys.html, a page of another site that keeps
every key it gets, in a frame the test clicks to give it the focus.

1. The page keeps every key: Ctrl+R reaches the page, which keeps it, and
   nothing reloads (page first); Ctrl+Q never reaches the page and ends the
   application with status 0.
2. A focused frame of another site keeps every key: Ctrl+R reaches the frame
   and nothing reloads; Ctrl+W never reaches it and hides the panel window;
   brought back from the tray and focused again, the frame gets keys again,
   and Ctrl+Q never reaches it and ends the application with status 0.
"""

import subprocess
import time
import urllib.parse

import commands_support as reports
import desktop
from desktop import check
import desktop_integration_support as support
import downloads_support as ds

PAGE = "shortcuts.html"
# The centre of the frame of shortcuts.html, in client-area coordinates.
FRAME_POINT = (40 + 320, 200 + 150)


def press(keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=20)


def loads(since):
    return [result for step, result in reports.reports(since=since) if step == "carregada"]


def results(step, origin, since):
    return [result for name, result in reports.reports(origin, since) if name == step]


def check_reload_kept(origin, step, since_what):
    """Ctrl+R goes to the page (or frame) that keeps every key, and the page
    does not reload."""
    since = time.monotonic()
    press("ctrl+r")
    desktop.wait_until(lambda: "ctrl+r" in results(step, origin, since), 15,
                       what=f"the {origin} page to keep Ctrl+R {since_what}")
    time.sleep(2.0)
    check(not loads(since), f"Ctrl+R, which the {origin} page kept {since_what}, reloaded the panel page")


def check_quit(app, origin, step, since):
    press("ctrl+q")
    status = support.wait_for_exit(app.process, 20, "the application after Ctrl+Q")
    check(status == 0, f"Ctrl+Q must end the application with status 0, got {status}")
    seen = [key for key in results(step, origin, since) if key.startswith("ctrl+q")]
    check(not seen, f"the {origin} page got Ctrl+Q before the application: {seen}")


def start(binary, link):
    app = desktop.App(binary, args=(link,)).start()
    window = app.wait_for_window(support.PANEL_TITLE)
    reports.wait_for_report("carregada", since=app.started_at)
    window.activate()
    support.wait_active(window, what="the panel window")
    return app, window


def run_page_keeps_every_key(binary):
    app, window = start(binary, reports.panel_page_link(PAGE))
    try:
        since = time.monotonic()
        press("p")
        reports.wait_for_report("guarda", since=since, timeout=15)
        check_reload_kept("panel", "guardou", "with every key")
        check_quit(app, "panel", "guardou", since)
    finally:
        app.stop()


def focus_frame(window):
    since = time.monotonic()
    subprocess.run(["xdotool", "mousemove", "0", "0"], timeout=20)
    window.click(*FRAME_POINT)
    press("x")
    desktop.wait_until(lambda: "x" in results("tecla", "hostile", since), 15,
                       what="the foreign frame to get the focus and keep a key")


def run_frame_keeps_every_key(binary):
    frame = f"{ds.hostile_origin()}/keys.html"
    link = reports.panel_page_link(PAGE) + "?" + urllib.parse.urlencode({"frame": frame})
    with support.TrayWatcher(desktop.artifact_dir()) as watcher:
        app, window = start(binary, link)
        try:
            reports.wait_for_report("carregada", origin="hostile", since=app.started_at)
            since = time.monotonic()
            focus_frame(window)
            check_reload_kept("hostile", "tecla", "in a focused frame")

            item = support.TrayItem(watcher.wait_for_item())
            press("ctrl+w")
            support.wait_unmapped(window, what="the panel window after Ctrl+W in the frame")
            time.sleep(0.5)
            check(app.running(), "Ctrl+W in the frame ended the application")
            seen = [key for key in results("tecla", "hostile", since) if key.startswith("ctrl+w")]
            check(not seen, f"the foreign frame got Ctrl+W before the application: {seen}")

            item.click("Abrir a Zelvo")
            support.wait_mapped(window, what="the panel window after \"Abrir a Zelvo\"")
            support.wait_active(window, what="the panel window after \"Abrir a Zelvo\"")
            focus_frame(window)
            check_quit(app, "hostile", "tecla", since)
        finally:
            app.stop()


def test_reserved_keys():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    run_page_keeps_every_key(binary)
    print("ok: a page that keeps every key keeps Ctrl+R and loses Ctrl+Q", flush=True)
    run_frame_keeps_every_key(binary)
    print("ok: a focused foreign frame that keeps every key keeps Ctrl+R and loses Ctrl+W and Ctrl+Q", flush=True)


if __name__ == "__main__":
    desktop.run_test(test_reserved_keys)
