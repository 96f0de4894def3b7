"""What the panel window does when a load fails or takes long, in the real
application under openbox with the demo site, each rule beside its twin.

1. A server that takes 40 seconds to answer: the page loads, no error page
   meanwhile. Beside it, the panel page's own load of a refused port shows
   the error page.
2. A form posted to a server that drops the connection: the error page (its
   button leads back to the form), and the form is sent exactly once: the
   request log holds one POST, and nothing more comes after the first
   retry's time has passed.
3. Ctrl+R on a form's answer asks first ("Reenviar o formulário?"):
   "Cancelar" sends nothing, "Reenviar" sends the form again.

In a Wayland session, where no window can be listed, read or typed into, 1
checks the slow page's one request and its late load, 2 the one POST, and
the rest is left to X11.
"""

import subprocess
import time

import desktop
import navigation_support as nav
import windows_support as ws
from desktop import check

SLOW_ANSWER_MS = 40000
QUESTION = "Reenviar o formulário?"


def press(keys, window=None):
    """Types `keys` into `window` (brought to the front first), or wherever
    the focus is."""
    if window is not None:
        window.activate()
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=20)


def test_slow_answer_and_refused_port(binary):
    wayland = desktop.on_wayland()
    with ws.RecordingApp(binary, args=[nav.link(delay_ms=SLOW_ANSWER_MS)]) as app:
        panel = None if wayland else app.wait_for_window("Zelvo")
        asked = desktop.wait_for_request("/panel/e2e/navigation.html", since=app.started_at, timeout=20)
        if panel is not None:
            nav.check_no_error_page(panel, SLOW_ANSWER_MS / 1000 - 5, "while the server was still answering")
        loaded = nav.report(asked.time, "carregada", timeout=SLOW_ANSWER_MS / 1000 + 30)
        check(loaded.time - asked.time >= SLOW_ANSWER_MS / 1000 - 1,
              f"the page reported its load {loaded.time - asked.time:.1f} s after the request")
        # An error page in between would have tried the address again.
        asks = nav.requests_for("/panel/e2e/navigation.html", "panel", app.started_at)
        check(len(asks) == 1, f"the slow page was asked for {len(asks)} times")
        if panel is not None:
            check(nav.error_button(panel) is None, "the slow page gave way to the error page")
        print(f"ok: a {SLOW_ANSWER_MS // 1000} s answer loaded ({loaded.time - asked.time:.1f} s), "
              "no error page", flush=True)
    if wayland:
        return

    with ws.RecordingApp(binary, args=[nav.link(falhar="http://127.0.0.1:18409/recusado")]) as app:
        panel = app.wait_for_window("Zelvo")
        nav.report(app.started_at, "carregada")
        desktop.wait_until(lambda: nav.error_button(panel), 15, what="the error page for a refused port")
        print("ok: a refused port got the error page", flush=True)


def test_failed_form(binary):
    with ws.RecordingApp(binary, args=[nav.link(formulario="/drop")]) as app:
        panel = None if desktop.on_wayland() else app.wait_for_window("Zelvo")
        posted = desktop.wait_until(lambda: nav.requests_for("/drop", "panel", app.started_at, "POST"), 20,
                                    what="the form's POST")[0]
        if panel is not None:
            desktop.wait_until(lambda: nav.error_button(panel), 15, what="the error page for the failed form")
            desktop.Screenshot.of_screen(*(lambda g: (g.x, g.y, g.width, g.height))(panel.geometry())).save(
                desktop.artifact_dir() / "failed-form.png")
        # The first retry of a GET comes after 2 s and the next after 4.
        time.sleep(8)
        again = [(r.method, r.path) for r in nav.requests_for("/drop", "panel", posted.time)]
        check(again == [("POST", "/drop")], f"the failed form was sent again: {again}")
        print("ok: the failed form got the error page and was sent once", flush=True)


def test_reload_of_a_form_answer_asks(binary):
    with ws.RecordingApp(binary, args=[nav.link(formulario="/panel/e2e/pedido")]) as app:
        panel = app.wait_for_window("Zelvo")
        desktop.wait_until(lambda: nav.requests_for("/panel/e2e/pedido", "panel", app.started_at, "POST"), 20,
                           what="the form's POST")
        time.sleep(1)

        since = time.monotonic()
        press("ctrl+r", panel)
        question = app.wait_for_window(QUESTION, timeout=15)
        press("Escape", question)
        desktop.wait_until(lambda: not app.windows(QUESTION), 10, what="the question to close")
        time.sleep(2)
        check(not nav.requests_for("/panel/e2e/pedido", "panel", since),
              "the form was sent again after Cancelar")
        print("ok: Ctrl+R on a form's answer asked, and Cancelar sent nothing", flush=True)

        since = time.monotonic()
        press("ctrl+r", panel)
        question = app.wait_for_window(QUESTION, timeout=15)
        press("alt+r", question)
        desktop.wait_until(lambda: nav.requests_for("/panel/e2e/pedido", "panel", since, "POST"), 15,
                           what="the form sent again after Reenviar")
        print("ok: Reenviar sent the form again", flush=True)


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    test_slow_answer_and_refused_port(binary)
    test_failed_form(binary)
    if not desktop.on_wayland():
        test_reload_of_a_form_answer_asks(binary)


if __name__ == "__main__":
    desktop.run_test(main)
