"""The camera and microphone question, in the real application with the
engine's stand-in devices (test builds), answered through the accessibility
tree. The panel window opens demo/panel-site/panel/e2e/camera.html through
zelvo:// links; the page and its frames report what getUserMedia gave them:

1. the panel page is asked about once, naming its origin: "Permitir" grants
   it, and a new document of the panel is not asked again;
2. a frame of another site that the panel page gives the camera
   (allow="camera; microphone") is asked about by its own origin, not the
   panel's; "Bloquear" refuses it (a cross-site frame never gets the device
   silently, even with the panel already granted);
3. a frame of that site that the page gives nothing is never asked about and
   refused;
4. in a fresh run, the question closed without an answer refuses, and
   "Bloquear" on the panel page refuses and is kept.
"""

import os
import subprocess
import time

import commands_support as support
import desktop
import dialogs_support as dlg
import downloads_support as ds
from desktop import check


def link(step, n=0):
    return f"zelvo://panel/e2e/camera.html?passo={step}&n={n}"


def panel_origin():
    return os.environ["ZELVO_TEST_PANEL_ORIGIN"]


def open_step(binary, app, step, n):
    since = time.monotonic()
    ds.second_launch(binary, app.env, link(step, n))
    support.wait_for_report("carregada", since=since)
    return since


def check_granted_once(binary, app, dialogs):
    since = app.started_at
    dialogs.answer(f"{panel_origin()} quer usar a câmera", dlg.ALLOW)
    result = support.wait_for_report("camera-topo", since=since)
    check(result == "concedida:video", f"the panel page got {result!r} after Permitir")
    since = open_step(binary, app, "topo", 1)
    dialogs.check_no_question(1.5)
    result = support.wait_for_report("camera-topo", since=since)
    check(result == "concedida:video", f"the panel page asked again got {result!r}")
    check(not dialogs.questions(), "the panel page was asked about again")


def check_given_frame(binary, app, dialogs):
    since = open_step(binary, app, "quadro", 2)
    dialogs.answer(f"{ds.hostile_origin()} quer usar a câmera", dlg.BLOCK)
    result = support.wait_for_report("camera-permitido", origin="hostile", since=since)
    check(result == "NotAllowedError", f"the frame given the camera got {result!r} after Bloquear")


def check_frame_not_given(binary, app, dialogs):
    since = open_step(binary, app, "sem-permissao", 3)
    deadline = time.monotonic() + 20
    result = None
    while result is None and time.monotonic() < deadline:
        check(not dialogs.questions(), f"a frame given nothing was asked about: {dialogs.questions()}")
        result = support.report_of("camera-sem-permissao", "hostile", since)
        time.sleep(0.2)
    check(result == "NotAllowedError", f"the frame given nothing got {result!r}")


def close_question_window(app, known):
    """Closes the question as the window manager's close button does."""
    dialogs_shown = desktop.wait_until(lambda: support.new_windows(app, known), 15, what="the question's window")
    for window in dialogs_shown:
        subprocess.run(["wmctrl", "-i", "-c", window.hex_id], timeout=10)


def check_closed_and_blocked(binary):
    with ds.AccessibleApp(binary, args=[link("topo")]) as app:
        panel = app.wait_for_window("Zelvo")
        dialogs = dlg.Dialogs(app.pid)
        dialogs.wait_for_question()
        close_question_window(app, {panel.id})
        result = support.wait_for_report("camera-topo", since=app.started_at)
        check(result == "NotAllowedError", f"the panel page got {result!r} with the question closed")

        since = open_step(binary, app, "topo", 1)
        dialogs.answer(f"{panel_origin()} quer usar a câmera", dlg.BLOCK)
        result = support.wait_for_report("camera-topo", since=since)
        check(result == "NotAllowedError", f"the panel page got {result!r} after Bloquear")
        since = open_step(binary, app, "topo", 2)
        dialogs.check_no_question(1.5)
        result = support.wait_for_report("camera-topo", since=since)
        check(result == "NotAllowedError", f"the blocked panel page asked again got {result!r}")


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with ds.AccessibleApp(binary, args=[link("topo")]) as app:
        app.wait_for_window("Zelvo")
        dialogs = dlg.Dialogs(app.pid)
        check_granted_once(binary, app, dialogs)
        print("ok: the panel page is asked once, naming its origin, and the grant holds", flush=True)
        check_given_frame(binary, app, dialogs)
        print("ok: a frame of another site given the camera is asked about by its own origin", flush=True)
        check_frame_not_given(binary, app, dialogs)
        print("ok: a frame of another site given nothing is never asked about", flush=True)
    check_closed_and_blocked(binary)
    print("ok: a closed question refuses; Bloquear refuses and is kept", flush=True)


if __name__ == "__main__":
    desktop.run_test(main)
