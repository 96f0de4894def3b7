"""The panel window comes back where the user left it, and a killed
application never leaves a window-state file that cannot be read.

All runs share one profile (HOME and XDG folders), as the runs of one user do:

1. The window is moved and resized; SIGTERM ends the run with status 0 and the
   file holds that geometry.
2. The next run opens the window at that place and size. It is maximized
   before SIGTERM.
3. The next run opens it maximized; un-maximized, it returns to the place and
   size of run 1, since the remembered geometry is the normal one.
4. A loop of runs, each moving the window somewhere new and then killed with
   SIGKILL at a different moment after SIGTERM, while the application may be
   writing the file. After every kill the file must be absent or hold either
   what it held before that run or the new state, and the next run must open
   the window as the file says. A last clean exit leaves nothing in the
   folder but the file itself.
"""

import os
import signal
import time

import desktop
from desktop import check
import desktop_integration_support as support

FIRST_PLACE = (150, 120)
FIRST_SIZE = (1100, 700)


def start(binary, env):
    app = desktop.App(binary, env=env, fresh_profile=False).start()
    window = app.wait_for_window(support.PANEL_TITLE)
    return app, window


def geometry_tuple(g):
    return (g.x, g.y, g.width, g.height)


def entry_tuple(entry):
    return (entry.get("x"), entry.get("y"), entry.get("width"), entry.get("height"))


def end_with_sigterm(app):
    """Sends SIGTERM, checks status 0 and answers how long the exit took."""
    sent = time.monotonic()
    os.kill(app.pid, signal.SIGTERM)
    status = support.wait_for_exit(app.process, 20, "the application after SIGTERM")
    took = time.monotonic() - sent
    app.stop()
    check(status == 0, f"SIGTERM must end the application with status 0, got {status}")
    return took


def place_window(window, place, size):
    window.move(*place)
    window.resize(*size)
    target = (*place, *size)
    window.wait_for_geometry(lambda g: geometry_tuple(g) == target,
                             what=f"the window to reach {size[0]}x{size[1]} at {place}")
    # The application takes a geometry once it has held for a moment.
    settled = window.settled_geometry(quiet=0.8)
    check(geometry_tuple(settled) == target, f"the window moved on by itself to {settled}")
    return settled


def check_opens_as_stored(window, entry, what):
    """The window of a new run must match the stored entry (or the defaults)."""
    if entry is None:
        return
    if entry.get("maximized"):
        desktop.wait_until(lambda: support.is_maximized(window), 15,
                           what=f"the panel window to open maximized ({what})")
        return
    expected = entry_tuple(entry)
    try:
        window.wait_for_geometry(lambda g: geometry_tuple(g) == expected, timeout=10,
                                 what=f"the panel window to open at {expected} ({what})")
    except desktop.TestFailure:
        raise desktop.TestFailure(f"the panel window opened at {geometry_tuple(window.geometry())}, "
                                  f"but the window-state file says {expected} ({what})")
    check(not support.is_maximized(window), f"the panel window opened maximized ({what})")


def run_move_and_resize(binary, env):
    app, window = start(binary, env)
    try:
        placed = place_window(window, FIRST_PLACE, FIRST_SIZE)
        exit_time = end_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None, f"no panel entry in {support.state_file(env)} after SIGTERM")
    check(entry_tuple(entry) == geometry_tuple(placed),
          f"the window-state file holds {entry_tuple(entry)}, the window was at {geometry_tuple(placed)}")
    check(entry.get("maximized") is False, f"the file says maximized for a window that was not: {entry}")
    return exit_time


def run_restore_then_maximize(binary, env):
    app, window = start(binary, env)
    try:
        check_opens_as_stored(window, support.main_entry(env), "after a move and a resize")
        support.set_maximized(window, True)
        desktop.wait_until(lambda: support.is_maximized(window), 10, what="the window to be maximized")
        window.settled_geometry()
        end_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None and entry.get("maximized") is True,
          f"the window-state file does not say maximized after a maximized exit: {entry}")
    check(entry_tuple(entry) == (*FIRST_PLACE, *FIRST_SIZE),
          f"the remembered normal geometry changed to {entry_tuple(entry)} while maximized")


def run_restore_maximized(binary, env):
    app, window = start(binary, env)
    try:
        check_opens_as_stored(window, support.main_entry(env), "maximized at the last exit")
        support.set_maximized(window, False)
        desktop.wait_until(lambda: not support.is_maximized(window), 10, what="the window to be restored")
        expected = (*FIRST_PLACE, *FIRST_SIZE)
        got = window.settled_geometry()
        check(geometry_tuple(got) == expected,
              f"un-maximized, the window is at {geometry_tuple(got)}; expected the remembered {expected}")
        end_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None and entry.get("maximized") is False,
          f"the window-state file still says maximized after an un-maximized exit: {entry}")


def run_kills(binary, env, exit_time):
    # Delays spread over the time a clean exit takes, closer together early
    # on, where the file is written, so that some kills land while the
    # application is tearing down and writing it.
    fractions = (0.0, 0.05, 0.1, 0.15, 0.2, 0.3, 0.45, 0.7, 1.0)
    outcomes = {"absent": 0, "unchanged": 0, "new": 0}
    for i, fraction in enumerate(fractions):
        delay = exit_time * fraction
        before = support.main_entry(env)
        app, window = start(binary, env)
        try:
            check_opens_as_stored(window, before, f"run {i + 1} of the kill loop")
            placed = place_window(window, (100 + 37 * i, 80 + 23 * i), FIRST_SIZE)
            os.kill(app.pid, signal.SIGTERM)
            time.sleep(delay)
            if app.running():
                os.kill(app.pid, signal.SIGKILL)
            app.process.wait(20)
        finally:
            app.stop()
        # read_state fails the test on a file that is not a JSON object.
        after = support.main_entry(env)
        if not support.state_file(env).exists():
            outcomes["absent"] += 1
        elif after == before:
            outcomes["unchanged"] += 1
        else:
            check(after is not None and entry_tuple(after) == geometry_tuple(placed)
                  and after.get("maximized") is False,
                  f"after SIGKILL {delay * 1000:.0f} ms after SIGTERM the file holds {after}: neither "
                  f"the earlier state {before} nor the window's last state {geometry_tuple(placed)}")
            outcomes["new"] += 1

    support.log(f"kill loop over {len(fractions)} runs (clean exit takes {exit_time * 1000:.0f} ms): "
                f"{outcomes}; other files in the folder: {other_files(env)}")

    # The run after the last kill opens as the file says, and its clean exit
    # clears whatever a kill in the middle of a write left behind.
    app, window = start(binary, env)
    try:
        check_opens_as_stored(window, support.main_entry(env), "after the kill loop")
        end_with_sigterm(app)
    finally:
        app.stop()
    leftovers = other_files(env)
    check(not leftovers, f"after a clean exit the state folder still holds {leftovers} besides "
                         f"{support.STATE_FILE_NAME}")


def other_files(env):
    return sorted(p.name for p in support.state_file(env).parent.iterdir() if p.name != support.STATE_FILE_NAME)


def test_window_state():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    env, _ = support.profile_env()
    exit_time = run_move_and_resize(binary, env)
    run_restore_then_maximize(binary, env)
    run_restore_maximized(binary, env)
    run_kills(binary, env, exit_time)


if __name__ == "__main__":
    desktop.run_test(test_window_state)
