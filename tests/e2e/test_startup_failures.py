"""Start-up failures end the process at once, by abort, with their message.

Two real failures: the shell cannot start because there is no display at all
(the build of the application fails), and the set-up step fails because the
tray image does not decode (a test-only executable carries a damaged image).
Neither may leave a window-state file behind: an abort runs no clean-up.
"""

import os
import signal
import subprocess

import desktop
from desktop import check

STARTUP_FAILURE = "o app da Zelvo não conseguiu iniciar: "
SETUP_FAILURE = "Failed to setup app: error encountered during setup hook: "


def check_aborted(app, message):
    status = app.process.wait(timeout=60)
    output = app.output()
    check(status == -signal.SIGABRT,
          f"expected an abort (status {-signal.SIGABRT}), got {status}; output:\n{output[-2000:]}")
    lines = [line for line in output.splitlines() if line.startswith(message)]
    check(lines, f"expected a line starting with {message!r}; output:\n{output[-2000:]}")
    check(len(lines[0]) > len(message), f"the message names no cause: {lines[0]!r}")
    state_files = list((app.profile_dir / "config").rglob(".window-state.json"))
    check(not state_files, f"an abort must not write the window state, found {state_files}")
    return lines[0]


def test_no_display():
    env = {"DISPLAY": "", "WAYLAND_DISPLAY": ""}
    app = desktop.App(desktop.app_binary(), env=env).start()
    try:
        check_aborted(app, STARTUP_FAILURE)
    finally:
        app.stop()


def test_tray_image_that_does_not_decode():
    binary = os.environ.get("ZELVO_BROKEN_TRAY_BINARY")
    if not binary or not os.path.exists(binary):
        desktop.skip("the broken-tray test executable is not built")
    with desktop.App(binary) as app:
        # The panel window is created before the tray: it comes up, then goes
        # away with the process.
        line = check_aborted(app, SETUP_FAILURE)
        print(f"set-up failure reported as: {line}", flush=True)


def main():
    desktop.require_test_bed(needs_wm=False, needs_servers=True)
    test_no_display()
    test_tray_image_that_does_not_decode()


if __name__ == "__main__":
    desktop.run_test(main)
