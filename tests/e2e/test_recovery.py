"""The application recovers by itself from a server that is down, a crashed
page process and a killed application.

1. The demo site is stopped and the app is started on a deep link to an e2e
   panel page: the window shows the application's error page (its blue
   "Tentar novamente" button, read from the screen). Once the site is back,
   the deep-link target is requested again without any input, loads, and its
   badge calls reach the dock.
2. kill -9 of the window's WebKitWebProcess: the same page is requested again
   and its badge calls reach the dock again.
3. A page that takes seconds to answer gets a thin progress bar over the top
   of the window after a second, gone once the page has loaded.
4. After a resize, the window-state file holds the new size without any exit,
   and still does after kill -9 of the application.
"""

import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

import commands_support as support
import desktop
from desktop import check
import desktop_integration_support as integration
import navigation_support as nav

PAGE = "/panel/e2e/commands.html"
REPO = Path(__file__).resolve().parents[2]


# --- The demo site, stopped and started by the test ---------------------------

def panel_port_open():
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", int(os.environ["ZELVO_TEST_PANEL_PORT"]))) == 0


def stop_demo_site(process=None):
    if process is not None:
        desktop.stop_process(process)
    else:
        pid = int(os.environ.get("ZELVO_TEST_SERVER_PID", "0") or 0)
        if not pid:
            desktop.skip("the test bed does not say which process serves the demo site")
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        # A loaded machine may take its time to end the process; the test
        # needs the site gone, not a quick exit.
        try:
            desktop.wait_until(lambda: not panel_port_open(), 10, what="the demo site to stop")
        except desktop.TestFailure:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    desktop.wait_until(lambda: not panel_port_open(), 10, what="the demo site to stop")


def start_demo_site():
    ready = Path(support.scratch_dir("site.")) / "ready"
    process = subprocess.Popen(
        [sys.executable, str(REPO / "demo" / "serve.py"), "--root", os.environ["ZELVO_TEST_SITE_DIR"],
         "--panel-port", os.environ["ZELVO_TEST_PANEL_PORT"],
         "--backoffice-port", os.environ["ZELVO_TEST_BACKOFFICE_PORT"],
         "--panel-log", os.environ["ZELVO_TEST_PANEL_LOG"],
         "--backoffice-log", os.environ["ZELVO_TEST_BACKOFFICE_LOG"], "--ready-file", str(ready)],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop.wait_until(ready.exists, 10, what="the demo site to start again")
    return process


# --- What the test reads ------------------------------------------------------



def page_processes(app):
    """The engine's page processes among the application's descendants."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            comm = (entry / "comm").read_text().strip()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append((int(entry.name), comm))
    found, todo = [], [app.pid]
    while todo:
        for pid, comm in children.get(todo.pop(), []):
            todo.append(pid)
            if comm.startswith("WebKitWebProces"):
                found.append(pid)
    return found


def progress_bar(window):
    """The thin blue bar along the window's top edge as a (box, pixels) blob, or None."""
    g = window.geometry()
    shot = desktop.Screenshot.of_screen(g.x, g.y, g.width, 8)
    found = desktop.blobs(shot, (0, 0, g.width, 8),
                          lambda rgb: desktop.colour_distance(rgb, nav.ERROR_BUTTON_BLUE) <= 12)
    bars = [b for b in found if b[0][1] == 0 and b[0][3] <= 4 and b[0][2] - b[0][0] >= 20]
    return bars[0] if bars else None


def badge_updates(watcher, count):
    return desktop.wait_until(lambda: (lambda e: e if len(e) >= count else None)(watcher.entries()), 20,
                              what=f"{count} LauncherEntry Update signals")


# --- The runs -----------------------------------------------------------------

def run_server_down_then_crash():
    binary = desktop.app_binary()
    stop_demo_site()
    server = None
    try:
        with support.launcher_entry_watcher() as watcher:
            with desktop.App(binary, args=[support.panel_page_link("commands.html")]) as app:
                window = app.wait_for_window(integration.PANEL_TITLE)
                button = desktop.wait_until(lambda: nav.error_button(window), 20,
                                            what="the error page's Tentar novamente button")
                shot = desktop.Screenshot.of_screen(*(lambda g: (g.x, g.y, g.width, g.height))(window.geometry()))
                shot.save(desktop.artifact_dir() / "error-page.png")
                check(button[0][1] > 56, f"the retry button {button} lies in the title strip")
                check(not watcher.entries(), "a badge arrived while the site was down")

                time.sleep(5)
                back_at = time.monotonic()
                server = start_demo_site()
                # The back-off never waits more than a minute; the first tries
                # come after 2, 4, 8 and 16 seconds.
                request = desktop.wait_for_request(PAGE, since=back_at, timeout=70)
                integration.log(f"the page was requested again {request.time - back_at:.1f} s after the "
                                f"site came back, without input")
                badge_updates(watcher, 3)
                desktop.wait_until(lambda: nav.error_button(window) is None, 10,
                                   what="the error page to give way to the panel page")

                web = desktop.wait_until(lambda: page_processes(app), 10, what="the page process")
                killed_at = time.monotonic()
                for pid in web:
                    os.kill(pid, signal.SIGKILL)
                desktop.wait_for_request(PAGE, since=killed_at, timeout=20)
                updates = badge_updates(watcher, 6)
                check(updates[3]["properties"].get("count") == 3,
                      f"after the crash the page's setAppBadge(3) reached the dock as {updates[3]}")
                check(app.running(), "the application ended with its page process")
    finally:
        if server is None:
            server = start_demo_site()
    return server


def run_slow_load():
    binary = desktop.app_binary()
    with desktop.App(binary, args=[support.panel_page_link("commands.html?delay_ms=6000")]) as app:
        window = app.wait_for_window(integration.PANEL_TITLE)
        asked = desktop.wait_for_request(PAGE, since=app.started_at, timeout=20)
        bar = desktop.wait_until(lambda: progress_bar(window), 5, what="the progress bar of the slow load")
        seen = time.monotonic()
        check(seen - asked.time >= 0.9, f"the progress bar showed {seen - asked.time:.2f} s after the request, "
                                        f"before a second had passed")
        check(seen < asked.time + 6, "the progress bar showed only after the page had answered")
        integration.log(f"progress bar {bar} after {seen - asked.time:.1f} s")
        desktop.wait_until(lambda: progress_bar(window) is None, 20,
                           what="the progress bar to go once the page has loaded")
        check(time.monotonic() >= asked.time + 5.5, "the progress bar went before the page had answered")


def run_state_written_without_exit():
    binary = desktop.app_binary()
    env, _ = integration.profile_env()
    app = desktop.App(binary, env=env, fresh_profile=False).start()
    try:
        window = app.wait_for_window(integration.PANEL_TITLE)
        window.resize(1187, 763)
        window.wait_for_geometry(lambda g: (g.width, g.height) == (1187, 763), what="the resized window")
        entry = desktop.wait_until(
            lambda: (lambda e: e if e and (e.get("width"), e.get("height")) == (1187, 763) else None)(
                integration.main_entry(env)), 5, what="the window-state file to hold the new size")
        os.kill(app.pid, signal.SIGKILL)
        app.process.wait(10)
    finally:
        app.stop()
    after = integration.main_entry(env)
    check(after == entry, f"after kill -9 the window-state file holds {after}, expected {entry}")


def test_recovery():
    desktop.require_test_bed()
    server = run_server_down_then_crash()
    try:
        run_slow_load()
        run_state_written_without_exit()
    finally:
        # The test bed stops what the test started with the rest of its
        # process group; stopping it here keeps the port free sooner.
        stop_demo_site(server)


if __name__ == "__main__":
    desktop.run_test(test_recovery)
