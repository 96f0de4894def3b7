"""Full screen as browsers have it: the user's choice is remembered, a page's
element full screen is not, Escape in the user's full screen is the page's
(F11 leaves), and the user is never stuck in an element's full screen.
Under openbox.

All runs share one profile, as one user's runs do. The page
(demo/panel-site/panel/e2e/full-screen.html) puts an element in full screen
on a click, the way a video player does, or enters and leaves it in a loop,
and reports every key it gets.

1. The page's element goes full screen; SIGTERM ends the run. The file does
   not say full screen and keeps the normal geometry.
2. The next run opens normal, at that geometry. Escape ends an element's full
   screen, and so does F11. F11 makes the window full screen; Escape then
   reaches the page (a dialog of the page would close) and the window stays
   full screen; F11 leaves. F11 again, then an element's full screen and its
   end (on Escape) leave the window in the user's full screen; so does a loop
   of enter and leave. SIGTERM: the file says full screen, with the normal
   geometry.
3. The next run opens full screen, as the user left it. The zoom button
   leaves it; F11 enters it, Escape goes to the page, F11 leaves it.
   SIGTERM: the file says not full screen.
4. The same page in a frame of a panel page (the panel's own origin): its
   element takes the window into full screen, and Escape brings both back.
   (A frame of another origin never takes the window into full screen:
   test_hostile_frames.py.) Its element in full screen again, the page
   process is killed: the window leaves full screen, and the page comes back.
   SIGTERM: the file says not full screen.
"""

import os
import signal
import subprocess
import time
import urllib.parse

import commands_support as reports
import desktop
from desktop import check
import desktop_integration_support as support
from test_recovery import page_processes

FULL_SCREEN = "_NET_WM_STATE_FULLSCREEN"
ENTER_BUTTON = (220, 130)
# Where demo/panel-site/panel/e2e/downloads.html puts its frame.
FRAME_LEFT, FRAME_TOP = 40, 100
LOOP_BUTTON = (220, 210)
# The zoom button: the third of the round buttons, 12 px wide with 8 px
# between them, from 18 px in and centred in a 39 px strip.
ZOOM_BUTTON = (18 + 2 * 20 + 6, 20)


def start(binary, env):
    app = desktop.App(binary, args=[reports.panel_page_link("full-screen.html")], env=env,
                      fresh_profile=False).start()
    window = app.wait_for_window(support.PANEL_TITLE)
    reports.wait_for_report("carregada", since=app.started_at)
    window.activate()
    return app, window


def quit_with_sigterm(app):
    os.kill(app.pid, signal.SIGTERM)
    status = support.wait_for_exit(app.process, 20, "the application after SIGTERM")
    app.stop()
    check(status == 0, f"SIGTERM must end the application with status 0, got {status}")


def is_full_screen(window):
    return FULL_SCREEN in window.net_wm_state()


def wait_full_screen(window, wanted, what):
    desktop.wait_until(lambda: is_full_screen(window) == wanted, 10,
                       what=f"the window {'in' if wanted else 'out of'} full screen {what}")
    # Nothing takes it back a moment later.
    time.sleep(0.6)
    check(is_full_screen(window) == wanted,
          f"the window went {'out of' if wanted else 'into'} full screen by itself {what}")


def key(name):
    subprocess.run(["xdotool", "key", name], check=True, timeout=20)


def click(window, point):
    # From elsewhere: a move to where the pointer already is waits in vain.
    subprocess.run(["xdotool", "mousemove", "0", "0"], timeout=20)
    window.click(*point)


def element_full_screen(window, button=ENTER_BUTTON):
    clicked = time.monotonic()
    click(window, button)
    answer = reports.wait_for_report("pedido", since=clicked)
    check(answer == "aceito", f"the page's element full screen was refused: {answer}")
    check(reports.wait_for_report("tela-cheia", since=clicked) == "elemento",
          "the page did not see its element in full screen")
    wait_full_screen(window, True, "for the page's element")
    return clicked


def wait_element_left(since, what):
    desktop.wait_until(lambda: ("tela-cheia", "nenhum") in reports.reports(since=since), 10,
                       what=f"the page's element to leave full screen {what}")


def escape_reaches_the_page(window):
    since = time.monotonic()
    key("Escape")
    got = reports.wait_for_report("tecla", since=since)
    check(got == "Escape", f"the page got {got!r} for Escape in the user's full screen")
    wait_full_screen(window, True, "after Escape in the user's full screen")
    check(("tela-cheia", "nenhum") not in reports.reports(since=since),
          "Escape in the user's full screen changed the page's full screen")


def entry_geometry(entry):
    return (entry.get("x"), entry.get("y"), entry.get("width"), entry.get("height"))


def run_page_full_screen_then_quit(binary, env):
    app, window = start(binary, env)
    try:
        normal = window.settled_geometry(quiet=0.8)
        element_full_screen(window)
        quit_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None, "no panel entry in the window-state file")
    check(entry.get("fullscreen") is False,
          f"the page's element full screen was remembered as the window's: {entry}")
    check(entry_geometry(entry) == (normal.x, normal.y, normal.width, normal.height),
          f"the file holds {entry_geometry(entry)}, the window's normal geometry was {normal}")
    return normal


def run_user_full_screen(binary, env, normal):
    app, window = start(binary, env)
    try:
        check(not is_full_screen(window), "the run after a page's full screen opened full screen")
        opened = window.settled_geometry(quiet=0.8)
        check(opened == normal, f"the window opened at {opened}, expected the remembered {normal}")

        since = element_full_screen(window)
        key("Escape")
        wait_element_left(since, "on Escape")
        wait_full_screen(window, False, "after Escape in the element's full screen")

        since = element_full_screen(window)
        key("F11")
        wait_element_left(since, "on F11")
        wait_full_screen(window, False, "after F11 in the element's full screen")

        key("F11")
        wait_full_screen(window, True, "after F11")
        escape_reaches_the_page(window)
        key("F11")
        wait_full_screen(window, False, "after F11 in the user's full screen")

        key("F11")
        wait_full_screen(window, True, "after a second F11")
        since = element_full_screen(window)
        key("Escape")
        wait_element_left(since, "on Escape in the user's full screen")
        wait_full_screen(window, True, "after the element left the user's full screen")

        clicked = time.monotonic()
        click(window, LOOP_BUTTON)
        laps = reports.wait_for_report("laco", since=clicked)
        print(f"the page entered and left full screen {laps} times in a loop", flush=True)
        wait_full_screen(window, True, "after the page's loop of enter and leave")
        quit_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None and entry.get("fullscreen") is True,
          f"the user's full screen at exit was not remembered: {entry}")
    check(entry_geometry(entry) == (normal.x, normal.y, normal.width, normal.height),
          f"full screen changed the remembered normal geometry to {entry_geometry(entry)}")


def run_restored_full_screen(binary, env, normal):
    app, window = start(binary, env)
    try:
        wait_full_screen(window, True, "as the last run left it")
        click(window, ZOOM_BUTTON)
        wait_full_screen(window, False, "after the zoom button")
        back = window.settled_geometry(quiet=0.8)
        check(back == normal, f"out of full screen the window is at {back}, expected {normal}")
        key("F11")
        wait_full_screen(window, True, "after F11")
        escape_reaches_the_page(window)
        key("F11")
        wait_full_screen(window, False, "after F11 again")
        quit_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None and entry.get("fullscreen") is False,
          f"the file still says full screen after the user left it: {entry}")


def run_own_frame_full_screen(binary, env):
    page = reports.panel_page_link("downloads.html") + "?" + urllib.parse.urlencode(
        {"frame": "/panel/e2e/full-screen.html"})
    app = desktop.App(binary, args=[page], env=env, fresh_profile=False).start()
    try:
        window = app.wait_for_window(support.PANEL_TITLE)
        reports.wait_for_report("carregada", since=app.started_at)
        window.activate()
        check(not is_full_screen(window), "the run after the user left full screen opened full screen")
        since = element_full_screen(window, (FRAME_LEFT + ENTER_BUTTON[0], FRAME_TOP + ENTER_BUTTON[1]))
        key("Escape")
        wait_element_left(since, "of the panel's own frame on Escape")
        wait_full_screen(window, False, "after Escape in the frame's element full screen")

        # The page process dies while its element holds the window in full
        # screen: the window does not stay in a full screen nobody holds.
        since = element_full_screen(window, (FRAME_LEFT + ENTER_BUTTON[0], FRAME_TOP + ENTER_BUTTON[1]))
        for pid in desktop.wait_until(lambda: page_processes(app), 10, what="the page process"):
            os.kill(pid, signal.SIGKILL)
        wait_full_screen(window, False, "after the page process ended in an element's full screen")
        reports.wait_for_report("carregada", since=since)
        quit_with_sigterm(app)
    finally:
        app.stop()
    entry = support.main_entry(env)
    check(entry is not None and entry.get("fullscreen") is False,
          f"a frame's element full screen was remembered as the window's: {entry}")


def test_full_screen():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    env, _ = support.profile_env()
    normal = run_page_full_screen_then_quit(binary, env)
    run_user_full_screen(binary, env, normal)
    run_restored_full_screen(binary, env, normal)
    run_own_frame_full_screen(binary, env)


if __name__ == "__main__":
    desktop.run_test(test_full_screen)
