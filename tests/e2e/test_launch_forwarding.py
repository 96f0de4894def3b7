"""A later launch reaches the running copy before it starts GTK or the engine.

A stand-in running copy (tests/support/fake_running_copy.py) owns the
application id on the session bus and records the org.freedesktop.Application
calls it receives. Then:

1. `zelvo-desktop zelvo://panel/x`, started with no display at all and with a
   launcher's DESKTOP_STARTUP_ID, ends with status 0, and the running copy
   receives Open with that link, the startup id as both the X11 and the
   Wayland token, and the launch's working directory. Without a display the
   launch cannot have opened a window or started the engine: it forwarded
   first.
2. `zelvo-desktop` with no arguments sends Activate, with the working
   directory and no token.
3. `zelvo-desktop --help` is forwarded like a launch without arguments: the
   application takes nothing from its command line but links, so the option
   is left out and the running copy receives Activate.

Without a session bus (an empty address: GIO finds none and starts none),
a launch starts normally: the panel window appears and loads the panel.
"""

import os
import subprocess
import tempfile
import time

import commands_support
import desktop
from desktop import check
import desktop_integration_support as support

LINK = "zelvo://panel/x"
STARTUP_ID = "launcher-test_TIME4242"


def launch(binary, args, env, cwd):
    result = subprocess.run([binary, *args], env=env, cwd=cwd, capture_output=True, text=True, timeout=30,
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout + result.stderr


def calls(peer, count, timeout=10):
    """The peer's log once it holds `count` calls (and a moment later, to see extra ones)."""
    desktop.wait_until(lambda: len(peer.entries()) >= count, timeout, what=f"{count} calls to the running copy")
    time.sleep(0.3)
    return peer.entries()


def check_link_without_display(binary, peer, env, cwd):
    headless = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    headless["DESKTOP_STARTUP_ID"] = STARTUP_ID
    status, output = launch(binary, [LINK], headless, cwd)
    check(status == 0, f"a later launch with a link and no display must end with 0, got {status}:\n{output}")
    received = calls(peer, 1)
    check(len(received) == 1, f"expected one call to the running copy, got {received}")
    call = received[0]
    check(call["method"] == "Open" and call["uris"] == [LINK], f"expected Open([{LINK!r}]), got {call}")
    data = call["platform_data"]
    check(data.get("desktop-startup-id") == STARTUP_ID and data.get("activation-token") == STARTUP_ID,
          f"the launcher's startup id must reach the running copy as both tokens, platform data {data}")
    check(data.get("cwd") == cwd, f"the working directory must be {cwd}, platform data {data}")


def check_activate(binary, peer, env, cwd):
    before = len(peer.entries())
    status, output = launch(binary, [], {k: v for k, v in env.items() if k != "DESKTOP_STARTUP_ID"}, cwd)
    check(status == 0, f"a later launch without arguments must end with 0, got {status}:\n{output}")
    received = calls(peer, before + 1)[before:]
    check([c["method"] for c in received] == ["Activate"], f"expected one Activate, got {received}")
    data = received[0]["platform_data"]
    check(data.get("cwd") == cwd and "desktop-startup-id" not in data and "activation-token" not in data,
          f"Activate must carry the working directory and no token, platform data {data}")


def check_option_not_forwarded(binary, peer, env, cwd):
    before = len(peer.entries())
    status, output = launch(binary, ["--help"], env, cwd)
    check(status == 0, f"--help as a later launch must end with 0, got {status}:\n{output[-2000:]}")
    check("Usage:" not in output, f"--help must not reach an option parser:\n{output[-2000:]}")
    received = calls(peer, before + 1)[before:]
    check([c["method"] for c in received] == ["Activate"],
          f"--help must be left out and the launch forwarded as Activate, the copy got {received}")


def check_start_without_bus(binary):
    # An empty address: GIO finds no bus and does not try to start one.
    env = {"DBUS_SESSION_BUS_ADDRESS": ""}
    with desktop.App(binary, env=env) as app:
        app.wait_for_window(support.PANEL_TITLE, timeout=60)
        desktop.wait_for_request("/ready", since=app.started_at, timeout=60)


def test_launch_forwarding():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    env, profile_dir = support.profile_env()
    cwd = tempfile.mkdtemp(prefix="launch-cwd.", dir=os.environ.get("ZELVO_TEST_DIR"))
    with commands_support.Peer("fake_running_copy.py", support.APP_ID, (support.APP_ID,)) as peer:
        check_link_without_display(binary, peer, env, cwd)
        check_activate(binary, peer, env, cwd)
        check_option_not_forwarded(binary, peer, env, cwd)
    check_start_without_bus(binary)


if __name__ == "__main__":
    desktop.run_test(test_launch_forwarding)
