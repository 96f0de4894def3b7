"""The application asks a desktop portal that floods it with changes only a
few times a second.

A stand-in portal (tests/support/fake_desktop_portal.py --flood) announces
the colour scheme as changed a thousand times a second. The application reads
the setting again after a change, but spaces its reads: in the 5 s after its
start-up it calls the portal's Settings no more than a few times a second,
however fast the portal answers; the window stays responsive.
"""

import os
import subprocess
import tempfile
import time
from pathlib import Path

import desktop
import desktop_integration_support as support
from desktop import check

SECONDS = 5
# Reads start at least 250 ms apart: four a second, and a few more around
# the start.
AT_MOST = 4 * SECONDS + 4


def settings_calls(log):
    return Path(log).read_text(errors="replace").count("interface=org.freedesktop.portal.Settings")


def test_portal_flood():
    desktop.require_test_bed()
    if desktop.bus_name_has_owner("org.freedesktop.portal.Desktop"):
        desktop.skip("a desktop portal already runs on this bus")
    binary = desktop.app_binary()
    scratch = Path(tempfile.mkdtemp(prefix="portal-flood.", dir=os.environ.get("ZELVO_TEST_DIR")))
    portal = subprocess.Popen(["/usr/bin/python3", str(support.SUPPORT_DIR / "fake_desktop_portal.py"), "--flood"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=open(scratch / "portal.log", "wb"))
    monitor = None
    try:
        desktop.wait_until(lambda: desktop.bus_name_has_owner("org.freedesktop.portal.Desktop"), 15,
                           what="the flooding portal on the bus")
        log = scratch / "monitor.log"
        monitor = subprocess.Popen(["dbus-monitor", "--session",
                                    "type='method_call',interface='org.freedesktop.portal.Settings'"],
                                   stdout=open(log, "wb"), stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        with desktop.App(binary) as app:
            desktop.wait_for_request("/panel", since=app.started_at, timeout=30)
            before = settings_calls(log)
            time.sleep(SECONDS)
            calls = settings_calls(log) - before
            print(f"{calls} calls of the portal's Settings in {SECONDS} s", flush=True)
            check(app.running(), "the application ended next to the flooding portal")
            check(calls <= AT_MOST, f"the application called the portal's Settings {calls} times in {SECONDS} s "
                                    f"of a flood of changes (at most {AT_MOST} expected)")
            check(calls >= 1, "the application stopped reading a portal that announces changes")
    finally:
        desktop.stop_process(monitor)
        desktop.stop_process(portal)


if __name__ == "__main__":
    desktop.run_test(test_portal_flood)
