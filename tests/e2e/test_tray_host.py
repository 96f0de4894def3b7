"""Closing the panel window with and without a tray host.

With no StatusNotifierWatcher on the session bus (stock GNOME has no tray
host), nothing would bring a hidden panel window back, so a close request
minimizes it: the window stays on the window manager's client list (the task
list) in the iconic state (WM_STATE Iconic, _NET_WM_STATE_HIDDEN) and
`xdotool windowactivate`, as a click on the task list does, restores it.
When a watcher with a host appears later, the tray item registers with it
and the next close request hides the window as it does with a tray
(WM_STATE Withdrawn, off the client list). When the host leaves while the
window is hidden, the window comes back onto the task list, minimized.
"""

import re

import desktop
from desktop import check, wait_until
import desktop_integration_support as support


def wm_state(window):
    """"Normal", "Iconic" or "Withdrawn" from the window's WM_STATE, None without one."""
    text = window.property("WM_STATE") or ""
    match = re.search(r"window state:\s*(\w+)", text)
    return match.group(1) if match else None


def listed(app, window):
    return window.id in [w.id for w in app.windows()]


def check_close_minimizes(app, window):
    support.request_close(window)
    wait_until(lambda: wm_state(window) == "Iconic", 15,
               what="the panel window to be minimized (WM_STATE Iconic) after a close request without a tray host")
    check("_NET_WM_STATE_HIDDEN" in window.net_wm_state(),
          f"the minimized panel window's _NET_WM_STATE is {window.net_wm_state()}, expected _NET_WM_STATE_HIDDEN")
    check(listed(app, window), "the minimized panel window left the window manager's client list (the task list)")
    check(app.running(), "a close request on the panel window ended the application")

    window.activate()
    support.wait_mapped(window, what="the minimized panel window after windowactivate")
    wait_until(lambda: wm_state(window) == "Normal", 15, what="the panel window's WM_STATE to be Normal again")
    check("_NET_WM_STATE_HIDDEN" not in window.net_wm_state(),
          f"the restored panel window is still hidden: {window.net_wm_state()}")


def check_close_hides(app, window):
    support.request_close(window)
    support.wait_unmapped(window, what="the panel window after a close request with a tray host")
    wait_until(lambda: wm_state(window) in (None, "Withdrawn"), 15,
               what="the panel window to be withdrawn (hidden, not minimized)")
    wait_until(lambda: not listed(app, window), 15, what="the hidden panel window to leave the client list")
    check(app.running(), "a close request on the panel window ended the application")


def test_tray_host():
    desktop.require_test_bed()
    if not desktop.x11_only("minimizing the panel window and reading its state back"):
        return
    if support.name_has_owner(support.TrayWatcher.WATCHER_NAME):
        desktop.skip(f"{support.TrayWatcher.WATCHER_NAME} is already owned on this session bus")
    with desktop.App(desktop.app_binary()) as app:
        window = app.wait_for_window(support.PANEL_TITLE)
        desktop.wait_for_request("/ready", since=app.started_at)
        check_close_minimizes(app, window)
        # A second close while there is still no host minimizes again.
        check_close_minimizes(app, window)

        with support.TrayWatcher(desktop.artifact_dir()) as watcher:
            record = watcher.wait_for_item()
            check(record["id"] == "zelvo", f"the tray item's id is {record['id']!r}, expected 'zelvo'")
            check_close_hides(app, window)
            support.TrayItem(watcher.wait_for_item()).click("Abrir a Zelvo")
            support.wait_mapped(window, what="the hidden panel window after \"Abrir a Zelvo\"")
            check_close_hides(app, window)

        # The watcher leaves while the panel is hidden to the tray: the panel
        # comes back onto the task list, minimized, rather than staying out
        # of reach.
        wait_until(lambda: not support.name_has_owner(support.TrayWatcher.WATCHER_NAME), 15,
                   what="the fake watcher to leave the bus")
        wait_until(lambda: wm_state(window) == "Iconic" and listed(app, window), 15,
                   what="the hidden panel window to come back minimized once the tray host left")
        window.activate()
        support.wait_mapped(window, what="the panel window restored from the task list")

        # No host again, so a close minimizes.
        check_close_minimizes(app, window)
        app.check_no_criticals()


if __name__ == "__main__":
    desktop.run_test(test_tray_host)
