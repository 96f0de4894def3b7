"""The page's notifications look like the application's, and a click on one
brings the application forward.

The page (demo/panel-site/panel/e2e/notification.html) shows one notification
when it loads. The fake notification daemon of tests/support logs what it
receives and plays the user's click (ActionInvoked) when the test asks. The
run has a tray host (the fake StatusNotifierWatcher), so that a close request
hides the panel window.

1. The daemon receives the title and body as the page wrote them, the
   "desktop-entry" hint naming the application's desktop entry, an icon (by
   name, or by its file when the application is not installed) and the one
   action "default", which daemons run on a click on the body.
2. With the panel window hidden, a click on a notification the application
   never showed does nothing.
3. A click on the page's notification brings the hidden panel window back
   and makes it the active window.
"""

import subprocess
import time
import urllib.parse
from pathlib import Path

import commands_support as reports
import desktop
from desktop import check
import desktop_integration_support as support

DESKTOP_ENTRY = "br.com.zelvo.desktop"


def click(notification_id, action="default"):
    """What the daemon reports when the user clicks the notification's body."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                    "--object-path", "/org/freedesktop/Notifications",
                    "--method", "org.zelvo.test.FakeNotifications.InvokeAction",
                    str(notification_id), action], check=True, timeout=20, stdout=subprocess.DEVNULL)


def check_looks(entry):
    check((entry["summary"], entry["body"]) == ("Nova venda", "Pedido 42 — R$ 10,00"),
          f"the notification should read as the page wrote it, it read {entry['summary']!r}/{entry['body']!r}")
    check(entry["app_name"] == "Zelvo", f"the notification's sender is {entry['app_name']!r}")
    hints = entry["hints"]
    check(hints.get("desktop-entry") == DESKTOP_ENTRY,
          f"the notification should name the desktop entry {DESKTOP_ENTRY}, its hints are {hints}")
    if entry["app_icon"]:
        check(entry["app_icon"] == DESKTOP_ENTRY,
              f"an icon by name should be the application's, it is {entry['app_icon']!r}")
    else:
        uri = hints.get("image-path", "")
        check(uri.startswith("file://"), f"without an icon name the notification should carry its icon's file, "
                                         f"its hints are {hints}")
        path = Path(urllib.parse.unquote(urllib.parse.urlsplit(uri).path))
        check(path.is_file() and path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n",
              f"the notification's image-path {uri} is not a PNG file")
    check(entry["actions"][:1] == ["default"] and len(entry["actions"]) == 2,
          f"the notification should offer only the default action (a click on its body), it offers "
          f"{entry['actions']}")


def test_notification_click():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with support.TrayWatcher(desktop.artifact_dir()), reports.notification_daemon() as daemon:
        with desktop.App(binary, args=(reports.panel_page_link("notification.html"),)) as app:
            window = app.wait_for_window(support.PANEL_TITLE)
            shown = reports.wait_for_report("notificacao", since=app.started_at)
            check(shown == "show", f"the page's notification fired {shown!r}")
            entries = daemon.entries()
            check(len(entries) == 1, f"expected one notification, the daemon got {entries}")
            entry = entries[0]
            check_looks(entry)

            if not desktop.x11_only("the panel window's mapping and focus"):
                return
            support.request_close(window)
            support.wait_unmapped(window, what="the panel window after a close request")

            # The fake daemon closes a notification once any action of it ran,
            # so the unknown id is the only other click this run can afford.
            click(entry["id"] + 1000)
            time.sleep(1.5)
            check(not support.is_mapped(window), "a click on an unknown notification brought the panel window back")

            click(entry["id"])
            support.wait_mapped(window, what="the panel window after a click on the notification")
            support.wait_active(window, what="the panel window after a click on the notification")
            check(app.running(), "a click on the notification ended the application")


if __name__ == "__main__":
    desktop.run_test(test_notification_click)
