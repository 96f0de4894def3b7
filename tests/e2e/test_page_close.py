"""A panel page cannot close the panel window away, under openbox.

WebKit lets a top-level page with one history entry close its window; the
panel window opened through a deep link is such a page. The page of this test
(demo/panel-site/panel/e2e/close-at-load.html) calls window.close() as soon
as it has loaded. For the application that is the close button's request:
the panel window is hidden, not destroyed, and its page is told it is hidden.
The tray's "Abrir a Zelvo" then brings back the same window on the same page,
which sees itself visible again. A second run does the same with a page that
calls window.close() 500 times in a row.

The window is found by its role ("main", the window label) among the
process's X windows, since it may be hidden before the window manager lists
it.
"""

import subprocess
import time

import commands_support as reports
import desktop
from desktop import check
import desktop_integration_support as support

# How xprop shows the panel window's role.
MAIN_ROLE = 'WM_WINDOW_ROLE(STRING) = "main"'


def panel_window(app):
    """The panel window (mapped or not), once it exists."""
    def found():
        if not app.running():
            raise desktop.TestFailure(f"the application exited with {app.process.returncode}:\n"
                                      f"{app.output()[-2000:]}")
        result = subprocess.run(["xdotool", "search", "--pid", str(app.pid)],
                                capture_output=True, text=True, timeout=20)
        ids = [int(word) for word in result.stdout.split() if word.isdigit()]
        return [i for i in ids if desktop.Window(i, app.pid, "").property("WM_WINDOW_ROLE") == MAIN_ROLE]
    ids = desktop.wait_until(found, 30, what="the panel window (role main)")
    check(len(ids) == 1, f"expected one window with the role main, found {ids}")
    return desktop.Window(ids[0], app.pid, support.PANEL_TITLE)


def check_page_close_hides(app, item, times):
    window = panel_window(app)
    history = reports.wait_for_report("historico", since=app.started_at)
    check(history == "1", f"the page sees {history} history entries; WebKit lets it close only with one")
    reports.wait_for_report("fechar", since=app.started_at)
    support.wait_unmapped(window, what=f"the panel window after its page called window.close() {times} time(s)")
    hidden = reports.wait_for_report("visibilidade", since=app.started_at)
    check(hidden == "hidden", f"the page's first visibility report is {hidden!r}, expected 'hidden'")
    # The close was a request that hid the window: nothing went away.
    time.sleep(1.0)
    check(app.running(), "the page's window.close() ended the application")
    check(panel_window(app).id == window.id, "the panel window was replaced")
    check(not support.is_mapped(window), "the panel window came back by itself")

    shown_at = time.monotonic()
    item.click("Abrir a Zelvo")
    support.wait_mapped(window, what="the panel window after \"Abrir a Zelvo\"")
    visible = reports.wait_for_report("visibilidade", since=shown_at)
    check(visible == "visible", f"after \"Abrir a Zelvo\" the page reports {visible!r}, expected 'visible'")
    loads = [r for r in desktop.requests("panel", app.started_at) if r.path == "/panel/e2e/close-at-load.html"]
    check(len(loads) == 1, f"the page was loaded {len(loads)} times; it must stay the one page of the window")


def run_once(binary, watcher, link, times):
    with desktop.App(binary, args=[link]) as app:
        record = watcher.wait_for_item()
        check_page_close_hides(app, support.TrayItem(record), times)
        status = app.stop()
        check(status == 0, f"the application ended with {status} after SIGTERM, expected 0")


def test_page_close():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    for name, times in (("once", 1), ("loop", 500)):
        log_dir = desktop.artifact_dir() / name
        log_dir.mkdir(exist_ok=True)
        with support.TrayWatcher(log_dir) as watcher:
            run_once(binary, watcher, reports.panel_page_link(f"close-at-load.html?vezes={times}"), times)


if __name__ == "__main__":
    desktop.run_test(test_page_close)
