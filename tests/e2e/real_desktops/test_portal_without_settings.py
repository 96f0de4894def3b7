"""The application stays idle next to a desktop portal that has no Settings.

On a minimal window manager xdg-desktop-portal runs with no backend: it owns
org.freedesktop.portal.Desktop, but its Settings interface is missing and
every call of it answers UnknownMethod. The test starts the real portal so,
with an empty folder of backends, and watches the bus with dbus-monitor:

1. The application starts and shows its window.
2. In the 5 s that follow its start-up, it calls the portal's Settings no more
   than a few times: a watch that gets UnknownMethod gives up (or backs off)
   instead of calling again at once.
"""

import os
import subprocess
import tempfile
import time
from pathlib import Path

import desktop
from desktop import check

PORTAL = "/usr/libexec/xdg-desktop-portal"
AT_MOST = 10


def settings_calls(log):
    return Path(log).read_text(errors="replace").count("interface=org.freedesktop.portal.Settings")


def test_portal_without_settings():
    desktop.require_test_bed()
    if not os.access(PORTAL, os.X_OK):
        desktop.skip("xdg-desktop-portal is not installed")
    if desktop.bus_name_has_owner("org.freedesktop.portal.Desktop"):
        desktop.skip("a desktop portal already runs on this bus")
    binary = desktop.app_binary()
    scratch = Path(tempfile.mkdtemp(prefix="portal.", dir=os.environ.get("ZELVO_TEST_DIR")))
    (scratch / "portals").mkdir()
    env = dict(os.environ, XDG_DESKTOP_PORTAL_DIR=str(scratch / "portals"), XDG_CURRENT_DESKTOP="none")
    portal = subprocess.Popen([PORTAL, "--replace"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=open(scratch / "portal.log", "wb"))
    monitor = None
    try:
        desktop.wait_until(lambda: desktop.bus_name_has_owner("org.freedesktop.portal.Desktop"), 15,
                           what="xdg-desktop-portal on the bus")
        log = scratch / "monitor.log"
        monitor = subprocess.Popen(["dbus-monitor", "--session",
                                    "type='method_call',interface='org.freedesktop.portal.Settings'"],
                                   stdout=open(log, "wb"), stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        with desktop.App(binary) as app:
            desktop.wait_for_request("/panel", since=app.started_at, timeout=30)
            time.sleep(5)
            calls = settings_calls(log)
            check(app.running(), "the application ended next to the portal")
            check(calls <= AT_MOST, f"the application called the portal's Settings {calls} times in about "
                                    f"5 s although every call answers UnknownMethod")
    finally:
        desktop.stop_process(monitor)
        desktop.stop_process(portal)


if __name__ == "__main__":
    desktop.run_test(test_portal_without_settings)
