"""One running copy, zelvo: links, and a clean end on SIGTERM.

The profile gets the application's own desktop entry (from packaging/, with
Exec naming the binary under test) pinned as the x-scheme-handler/zelvo
handler, so `gio open zelvo://...` goes through the desktop's usual path:

1. With the application not running, `gio open` starts it, and its first
   page is the link's panel page (fragment dropped); the plain panel page is
   never loaded. SIGTERM ends it and leaves the window-state file.
2. With the application running and its panel window closed (minimized: no
   tray host runs here), a second launch ends at once and brings the same
   window back, mapped and active, without reloading it; one process remains.
   Options the application does not know ("--foo") are ignored: the copy
   started with one runs as usual, and a second launch with one still brings
   the running window forward.
3. `gio open` while running sends the panel window to the link's page.
4. With the back-office window in front, a link brings the panel window back
   at the link's page, in the back-office window's place.
5. SIGTERM ends the application with status 0 and writes the window state.

In a Wayland session no window can be closed, listed or read back from
outside: the panel window stays shown during the second launch, and the steps
are checked by what the application asks of the demo site, the processes that
run and the window-state file, which must hold no position (the session never
tells one). The application must log no critical of its own.
"""

import os
import signal
import subprocess
import time
import urllib.parse

import desktop
from desktop import check
import desktop_integration_support as support

LINK = "zelvo://panel/orders/42?tab=items#top"
LINK_TARGET = "/panel/orders/42?tab=items"
SWAP_PAGE = "/panel/e2e/single-instance.html"


def check_one_process(binary, env, expected_pid):
    def settled():
        pids = support.app_processes(binary, env)
        return pids if pids == [expected_pid] else None
    try:
        desktop.wait_until(settled, 15, what="a single application process")
    except desktop.TestFailure:
        raise desktop.TestFailure(f"expected only PID {expected_pid} running the application, found "
                                  f"{support.app_processes(binary, env)}")


def check_link_at_launch(binary, env, gio_log):
    since = time.monotonic()
    support.gio_open(LINK, env, gio_log)
    pids = desktop.wait_until(lambda: support.app_processes(binary, env), 20,
                              what="gio open to start the application")
    check(len(pids) == 1, f"gio open started {len(pids)} application processes: {pids}")
    pid = pids[0]
    try:
        request = support.wait_for_target(LINK_TARGET, since=since)
        desktop.wait_for_request("/ready", since=since)
        plain = [r for r in desktop.requests("panel", since) if r.target == "/panel"]
        check(not plain, f"a launch by link must open {LINK_TARGET} as the first page, "
                         f"but /panel was loaded too: {plain}")
        check(request.method == "GET", f"{LINK_TARGET} was requested with {request.method}")
        state = support.state_file(env)
        # The file follows the window while the run goes on; removed here, it
        # must come back from the exit itself.
        state.unlink(missing_ok=True)
        os.kill(pid, signal.SIGTERM)
        support.wait_for_pid_exit(pid, 20, "the application started by gio open, after SIGTERM")
    finally:
        if support.process_exists(pid):
            os.kill(pid, signal.SIGKILL)
    check(support.main_entry(env) is not None,
          f"SIGTERM ended the application without writing the panel window to {support.state_file(env)}")


def check_second_launch(binary, app, window, output_path, args=()):
    desktop.wait_for_request("/ready", since=app.started_at)
    if desktop.x11_only("hiding the panel window before the second launch"):
        support.request_close(window)
        support.wait_unmapped(window, what="the panel window after a close request")
    hidden_at = time.monotonic()

    with open(output_path, "wb") as output:
        second = subprocess.Popen([binary, *args], env=app.env, stdin=subprocess.DEVNULL, stdout=output,
                                  stderr=subprocess.STDOUT, start_new_session=True)
    try:
        status = support.wait_for_exit(second, 20, "the second launch")
    finally:
        if second.poll() is None:
            os.killpg(second.pid, signal.SIGKILL)
            second.wait()
    check(status == 0, f"the second launch must end with status 0, got {status}")
    check(app.running(), "the first copy of the application ended after a second launch")
    if desktop.x11_only("the panel window shown and active after the second launch"):
        support.wait_mapped(window, what="the hidden panel window after a second launch")
        support.wait_active(window, what="the panel window after a second launch")
    check_one_process(binary, app.env, app.pid)
    if desktop.x11_only("one panel window after the second launch"):
        titled = [w for w in desktop.top_level_windows() if w.title == support.PANEL_TITLE]
        check([w.id for w in titled] == [window.id],
              f"a second launch must show the same panel window {window.hex_id}, windows are {titled}")
    reloads = support.stays_quiet(("/panel", "/ready"), since=hidden_at)
    check(not reloads, f"a second launch reloaded the panel page: {reloads}")


def check_link_while_running(binary, app, window, gio_log):
    since = time.monotonic()
    support.gio_open(LINK, app.env, gio_log)
    support.wait_for_target(LINK_TARGET, since=since)
    if desktop.x11_only("the panel window shown after a link"):
        check(support.is_mapped(window), "the panel window is not shown after a link")
    check_one_process(binary, app.env, app.pid)


def bring_backoffice_forward(app, window, gio_log):
    backoffice_home = os.environ["ZELVO_TEST_BACKOFFICE_ORIGIN"] + "/"
    query = urllib.parse.urlencode({"backoffice": backoffice_home})
    since = time.monotonic()
    support.gio_open(f"zelvo://panel/e2e/single-instance.html?{query}", app.env, gio_log)
    support.wait_for_target(f"{SWAP_PAGE}?{query}", since=since)
    desktop.wait_for_request("/", origin="backoffice", since=since)
    if not desktop.x11_only("the back-office window mapped in the panel window's place"):
        return None
    backoffice = desktop.wait_until(lambda: support.other_window(app, window), 20,
                                    what="the back-office window")
    support.wait_mapped(backoffice, what="the back-office window")
    support.wait_unmapped(window, what="the panel window behind the back-office window")
    return backoffice


def check_link_over_backoffice(app, window, backoffice, gio_log):
    if not desktop.x11_only("the panel window at the back-office window's place after a link"):
        since = time.monotonic()
        support.gio_open(LINK, app.env, gio_log)
        support.wait_for_target(LINK_TARGET, since=since)
        desktop.wait_for_request("/ready", since=since)
        return
    # A place of its own, so that taking it over cannot happen by chance.
    backoffice.move(240, 130)
    backoffice.wait_for_geometry(lambda g: (g.x, g.y) == (240, 130),
                                 what="the back-office window to move to 240,130")
    place = backoffice.settled_geometry()

    since = time.monotonic()
    support.gio_open(LINK, app.env, gio_log)
    support.wait_for_target(LINK_TARGET, since=since)
    support.wait_mapped(window, what="the panel window after a link over the back-office window")
    support.wait_unmapped(backoffice, what="the back-office window after a link to the panel")
    support.wait_active(window, what="the panel window after a link over the back-office window")
    got = window.settled_geometry()
    check((got.x, got.y, got.width, got.height) == (place.x, place.y, place.width, place.height),
          f"the panel window must take the back-office window's place {place}, it is at {got}")


def check_sigterm(app):
    state = support.state_file(app.env)
    # The file follows the window while the run goes on; removed here, it
    # must come back from the exit itself.
    state.unlink(missing_ok=True)
    os.kill(app.pid, signal.SIGTERM)
    status = support.wait_for_exit(app.process, 20, "the application after SIGTERM")
    check(status == 0, f"SIGTERM must end the application with status 0, got {status}")
    entry = support.main_entry(app.env)
    check(entry is not None, f"SIGTERM ended the application without writing the panel window to {state}")
    if desktop.on_wayland():
        check("x" not in entry and "y" not in entry,
              f"on Wayland the window-state file got a position the session never told: {entry}")
        app.check_no_criticals()


def test_single_instance():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    env, profile_dir = support.profile_env()
    support.register_scheme_handler(env, binary)
    gio_log = profile_dir / "gio-open.log"

    check_link_at_launch(binary, env, gio_log)
    support.state_file(env).unlink()

    with desktop.App(binary, args=("--foo",), env=env, fresh_profile=False) as app:
        window = None if desktop.on_wayland() else app.wait_for_window(support.PANEL_TITLE)
        check_second_launch(binary, app, window, profile_dir / "second-launch.log")
        check_second_launch(binary, app, window, profile_dir / "second-launch-option.log", args=("--foo",))
        check_link_while_running(binary, app, window, gio_log)
        backoffice = bring_backoffice_forward(app, window, gio_log)
        check_link_over_backoffice(app, window, backoffice, gio_log)
        check_sigterm(app)


if __name__ == "__main__":
    desktop.run_test(test_single_instance)
