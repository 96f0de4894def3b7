"""Keyboard shortcuts of the panel window, typed with xdotool under openbox.

The page (demo/panel-site/panel/e2e/shortcuts.html) reports each of its loads,
each width it sees in CSS pixels (a zoom changes it) and each key it keeps for
itself. The run has a tray host (the fake StatusNotifierWatcher), so that a
close request hides the panel window as it does on a desktop with a tray.

1. Ctrl+R and F5 reload the page.
2. Ctrl+Plus, Ctrl+Equal and Ctrl+keypad Plus zoom in, Ctrl+Minus zooms out,
   Ctrl+0 comes back: the page's width follows the zoom steps.
3. Once the page keeps Ctrl+R (it calls preventDefault()), Ctrl+R reaches the
   page and nothing reloads.
4. Ctrl+W is the window's close request: the panel window hides and the
   application keeps running.
5. Ctrl+Q, with the window brought back from the tray, ends the application
   as the tray's "Sair" does: status 0, the window-state file written.
"""

import subprocess
import time

import commands_support as reports
import desktop
from desktop import check
import desktop_integration_support as support

PAGE = "shortcuts.html"


def press(keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=20)


def loads(since):
    return [result for step, result in reports.reports(since=since) if step == "carregada"]


def widths(since):
    return [int(result) for step, result in reports.reports(since=since) if step == "largura"]


def check_reload(keys):
    since = time.monotonic()
    press(keys)
    desktop.wait_until(lambda: loads(since), 15, what=f"{keys} to reload the page")


def settled_width(since, what):
    """The page's width once a zoom has settled."""
    desktop.wait_until(lambda: widths(since), 15, what=what)
    while True:
        seen = len(widths(since))
        time.sleep(0.5)
        if len(widths(since)) == seen:
            return widths(since)[-1]


def check_zoom(base):
    def zoom(keys, expected):
        since = time.monotonic()
        press(keys)
        width = settled_width(since, f"the page's width to change after {keys}")
        level = base / width
        check(abs(level - expected) < 0.02,
              f"after {keys} the page should be zoomed to {expected:.0%}: its width went {base} -> {width} "
              f"(a zoom of {level:.3f})")

    zoom("ctrl+plus", 1.1)
    zoom("ctrl+equal", 1.25)
    zoom("ctrl+KP_Add", 1.5)
    zoom("ctrl+minus", 1.25)
    zoom("ctrl+0", 1.0)
    zoom("ctrl+minus", 0.9)
    zoom("ctrl+0", 1.0)


def check_page_keeps_ctrl_r():
    since = time.monotonic()
    press("k")
    reports.wait_for_report("guarda", since=since, timeout=15)
    since = time.monotonic()
    press("ctrl+r")
    reports.wait_for_report("guardou", since=since, timeout=15)
    # A reload would have reported its load by now.
    time.sleep(2.0)
    check(not loads(since), f"Ctrl+R, which the page kept, reloaded it: loads {loads(since)}")


def test_shortcuts():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with support.TrayWatcher(desktop.artifact_dir()) as watcher:
        with desktop.App(binary, args=(reports.panel_page_link(PAGE),)) as app:
            window = app.wait_for_window(support.PANEL_TITLE)
            reports.wait_for_report("carregada", since=app.started_at)
            window.activate()
            support.wait_active(window, what="the panel window")
            base = settled_width(app.started_at, "the page to report its width")

            check_reload("ctrl+r")
            check_reload("F5")
            check_zoom(base)
            check_page_keeps_ctrl_r()

            item = support.TrayItem(watcher.wait_for_item())
            press("ctrl+w")
            support.wait_unmapped(window, what="the panel window after Ctrl+W")
            time.sleep(0.5)
            check(app.running(), "Ctrl+W on the panel window ended the application")

            item.click("Abrir a Zelvo")
            support.wait_mapped(window, what="the panel window after \"Abrir a Zelvo\"")
            support.wait_active(window, what="the panel window after \"Abrir a Zelvo\"")
            # The state may have been written while the window moved or hid;
            # it must come back from the exit itself.
            state = support.state_file(app.env)
            state.unlink(missing_ok=True)
            press("ctrl+q")
            status = support.wait_for_exit(app.process, 20, "the application after Ctrl+Q")
            check(status == 0, f"Ctrl+Q must end the application with status 0, got {status}")
            check(support.main_entry(app.env) is not None,
                  f"Ctrl+Q ended the application without writing the panel window to {state}")


if __name__ == "__main__":
    desktop.run_test(test_shortcuts)
