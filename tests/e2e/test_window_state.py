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
5. A file without a position, as a Wayland session writes it, opens the window
   at its size and on screen; the position is then taken from X.

In a Wayland session no window can be read back and no input sent, so the
panel window opens demo/panel-site/panel/e2e/window-state.html, which reports
the window's size to the demo site and maximizes or restores the window when
its address asks (as the title strip's double click does); each step is a
zelvo: link sent to the running copy. There:

1. A fresh profile: maximize, restore, maximize again, SIGTERM. The file says
   maximized, with the normal size, and has no position: the session never
   told one.
2. The next run opens maximized; restored, it has the remembered size.
3. A file that an X11 session wrote (size and position): the window opens at
   its size. Maximized, it goes to the back office, whose window takes the
   panel window's size and maximized state, is restored to its own size and
   sends the user back; the panel window takes that size in turn. SIGTERM
   writes the new size and keeps the X11 position, never a made-up 0,0.
"""

import json
import os
import signal
import subprocess
import time
import urllib.parse

import commands_support as pages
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


def write_state(env, entry):
    path = support.state_file(env)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({"main": entry}), encoding="utf-8")


def run_file_from_wayland(binary):
    env, _ = support.profile_env()
    write_state(env, {"width": FIRST_SIZE[0], "height": FIRST_SIZE[1], "maximized": False,
                      "fullscreen": False, "decorated": False})
    app, window = start(binary, env)
    try:
        got = window.wait_for_geometry(lambda g: g.size == FIRST_SIZE, timeout=10,
                                       what=f"the panel window to open at the file's size {FIRST_SIZE}")
        screen = desktop.screen_size()
        check(0 <= got.x and 0 <= got.y and got.x + got.width <= screen[0] and got.y + got.height <= screen[1],
              f"a file without a position opened the window at {geometry_tuple(got)}, not wholly on the "
              f"{screen[0]}x{screen[1]} screen")
        placed = window.settled_geometry()
        end_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None and entry_tuple(entry) == geometry_tuple(placed),
          f"after a run on X the file holds {entry}, the window was at {geometry_tuple(placed)}")


# --- Wayland ---------------------------------------------------------------------

DEFAULT_SIZE = (1280, 800)
WAYLAND_PAGE = "window-state.html"
X11_PLACE = (150, 120)


def size_text(size):
    return f"{size[0]}x{size[1]}"


def panel_page(query=""):
    return f"{os.environ['ZELVO_TEST_PANEL_ORIGIN']}/panel/e2e/{WAYLAND_PAGE}" + (f"?{query}" if query else "")


def backoffice_page(query):
    return f"{os.environ['ZELVO_TEST_BACKOFFICE_ORIGIN']}/e2e/{WAYLAND_PAGE}?{query}"


def page_link(query=""):
    return pages.panel_page_link(WAYLAND_PAGE) + (f"?{query}" if query else "")


def start_on_page(binary, env):
    return desktop.App(binary, args=[page_link()], env=env, fresh_profile=False).start()


def send_link(binary, app, query):
    """Hands a link to the running copy, as a second launch does; answers when it was sent."""
    since = time.monotonic()
    second = subprocess.run([binary, page_link(query)], env=app.env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=30)
    check(second.returncode == 0, f"the launch that hands over {page_link(query)} ended with "
                                  f"{second.returncode}: {second.stderr[-1000:]}")
    return since


def check_size(since, expected, what, step="tamanho", origin="panel"):
    got = pages.wait_for_report(step, origin=origin, since=since, timeout=30)
    check(got == size_text(expected), f"{what}: the {origin} page reports {got}, expected {size_text(expected)}")


def toggle_maximized(binary, app, expected, what):
    since = send_link(binary, app, "acao=alternar")
    answer = pages.wait_for_report("alternar", since=since)
    check(answer == "ok", f"shell:toggle_maximize answered {answer!r} ({what})")
    check_size(since, expected, what)


def check_entry(env, size, maximized, position, what):
    entry = support.main_entry(env)
    check(entry is not None, f"no panel entry in {support.state_file(env)} ({what})")
    check((entry.get("width"), entry.get("height")) == size and entry.get("maximized") is maximized,
          f"the window-state file holds {entry}; expected {size_text(size)}, maximized {maximized} ({what})")
    check((entry.get("x"), entry.get("y")) == (position or (None, None)),
          f"the window-state file holds the position {(entry.get('x'), entry.get('y'))}, expected "
          f"{position or 'none'} ({what})")


def wayland_run_fresh(binary, env, screen):
    app = start_on_page(binary, env)
    try:
        check_size(app.started_at, DEFAULT_SIZE, "at launch without a window-state file")
        toggle_maximized(binary, app, screen, "maximized")
        toggle_maximized(binary, app, DEFAULT_SIZE, "restored")
        toggle_maximized(binary, app, screen, "maximized again")
        end_with_sigterm(app)
        app.check_no_criticals()
    finally:
        app.stop()
    check_entry(env, DEFAULT_SIZE, True, None, "quit maximized on Wayland")


def wayland_run_restore_maximized(binary, env, screen):
    app = start_on_page(binary, env)
    try:
        check_size(app.started_at, screen, "opened from a file that says maximized")
        toggle_maximized(binary, app, DEFAULT_SIZE, "restored to the remembered size")
        end_with_sigterm(app)
        app.check_no_criticals()
    finally:
        app.stop()
    check_entry(env, DEFAULT_SIZE, False, None, "quit restored on Wayland")


def wayland_run_over_backoffice(binary, screen):
    env, _ = support.profile_env()
    write_state(env, {"width": FIRST_SIZE[0], "height": FIRST_SIZE[1], "x": X11_PLACE[0], "y": X11_PLACE[1],
                      "maximized": False, "fullscreen": False, "decorated": False})
    app = start_on_page(binary, env)
    try:
        check_size(app.started_at, FIRST_SIZE, "opened from a file that an X11 session wrote")
        toggle_maximized(binary, app, screen, "maximized")
        # The panel page goes to the back-office page, which restores its
        # window and comes back to the panel.
        back = panel_page("origem=backoffice")
        there = backoffice_page("acao=alternar&" + urllib.parse.urlencode({"ir": back}))
        since = send_link(binary, app, urllib.parse.urlencode({"ir": there}))
        check_size(since, screen, "the back-office window takes the maximized panel window's place",
                   step="tamanho-inicial", origin="backoffice")
        check_size(since, DEFAULT_SIZE, "the back-office window restored to its own size", origin="backoffice")
        returned = support.wait_for_target(f"/panel/e2e/{WAYLAND_PAGE}?origem=backoffice", since=since)
        check_size(returned.time, DEFAULT_SIZE, "the panel window takes the back-office window's size",
                   step="tamanho-inicial")
        end_with_sigterm(app)
        app.check_no_criticals()
    finally:
        app.stop()
    check_entry(env, DEFAULT_SIZE, False, X11_PLACE, "the X11 position stays, the Wayland size is new")


def test_on_wayland(binary):
    screen = desktop.screen_size()
    env, _ = support.profile_env()
    wayland_run_fresh(binary, env, screen)
    wayland_run_restore_maximized(binary, env, screen)
    wayland_run_over_backoffice(binary, screen)


def test_window_state():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    if desktop.on_wayland():
        test_on_wayland(binary)
        return
    env, _ = support.profile_env()
    exit_time = run_move_and_resize(binary, env)
    run_restore_then_maximize(binary, env)
    run_restore_maximized(binary, env)
    run_kills(binary, env, exit_time)
    run_file_from_wayland(binary)


if __name__ == "__main__":
    desktop.run_test(test_window_state)
