"""Helpers for the window and navigation tests: the fixed layout of their demo
pages, a profile with a recording URL handler, the fake notification daemon,
and reading the pages' reports from the demo server's request log."""

import os
import subprocess
import sys
import urllib.parse
from pathlib import Path

import desktop

SUPPORT_DIR = Path(__file__).resolve().parent.parent / "support"
PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable

# The panel page of these tests, reached through the application's own link
# scheme so that the panel window starts on it.
PANEL_TEST_LINK = "zelvo://panel/e2e/windows.html"
PANEL_TEST_PATH = "/panel/e2e/windows.html"
PANEL_TEST_TITLE = "Janelas (teste)"
POPUP_TITLE = "Janela pequena (teste)"
BACKOFFICE_TEST_PATH = "/e2e/windows.html"
BACKOFFICE_TEST_TITLE = "Back-office (teste de janelas)"
FOREIGN_URL = "https://exemplo.com.br/e2e/externo"
DOWNLOAD_NAME = "relatorio-e2e.txt"
BROKEN_DOWNLOAD_PATH = "/broken-download/quebrado-e2e.bin"
REPORT_PATH = "/e2e-report"


def _centre(left, top, width=360, height=60):
    return (left + width // 2, top + height // 2)


# Centres of the controls in demo/panel-site/panel/e2e/windows.html and
# demo/backoffice-site/e2e/windows.html, in client-area coordinates.
PANEL_BACKOFFICE_LINK = _centre(40, 100)
PANEL_POPUP_BUTTON = _centre(40, 180)
PANEL_FOREIGN_LINK = _centre(40, 260)
PANEL_DOWNLOAD_LINK = _centre(40, 340)
PANEL_BROKEN_DOWNLOAD_LINK = _centre(40, 420)
PANEL_BACKOFFICE_HOME_LINK = _centre(40, 500)
BACKOFFICE_PANEL_LINK = _centre(40, 100)


def panel_origin():
    return os.environ["ZELVO_TEST_PANEL_ORIGIN"]


def popup_title(page_title, origin):
    """A popup's window title: its page's title (or "Zelvo" while it has
    none) and the origin of the page it shows."""
    return f"{page_title or 'Zelvo'} — {origin}"


class RecordingApp(desktop.App):
    """The application with a fresh profile whose default URL handler is
    tests/support/url_recorder.py, writing to url_log."""

    def _profile_env(self):
        env = super()._profile_env()
        self.url_log = self.profile_dir / "opened-urls.log"
        subprocess.run([PYTHON, str(SUPPORT_DIR / "register_url_recorder.py"), env["XDG_DATA_HOME"],
                        env["XDG_CONFIG_HOME"], str(self.url_log)], check=True, capture_output=True)
        return env

    def opened_urls(self):
        if not self.url_log.exists():
            return []
        return [line for line in self.url_log.read_text(encoding="utf-8").splitlines() if line]

    def launch_tokens(self):
        """The startup id each opened URL's launch carried ("-" for none)."""
        tokens = Path(str(self.url_log) + ".tokens")
        if not tokens.exists():
            return []
        return [line for line in tokens.read_text(encoding="utf-8").splitlines() if line]


class FakeNotificationDaemon:
    """tests/support/fake_notification_daemon.py on the test bed's session bus."""

    def __init__(self, log_path):
        self.log_path = Path(log_path)
        self.process = None

    def __enter__(self):
        self.log_path.write_text("")
        self.process = subprocess.Popen([PYTHON, str(SUPPORT_DIR / "fake_notification_daemon.py"),
                                         str(self.log_path)], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        desktop.wait_until(self._owns_name, timeout=15, what="the fake notification daemon on the bus")
        return self

    def __exit__(self, *exc):
        desktop.stop_process(self.process)
        return False

    def _owns_name(self):
        if self.process.poll() is not None:
            raise desktop.TestFailure("the fake notification daemon exited: "
                                      + self.process.stderr.read().decode(errors="replace"))
        return desktop.bus_name_has_owner("org.freedesktop.Notifications")

    def notifications(self):
        return desktop.read_json_lines(self.log_path)


def reports(origin, since, **fields):
    """The page reports (GET /e2e-report?...) whose query holds all the given fields."""
    found = []
    for request in desktop.requests(origin, since):
        if request.path != REPORT_PATH:
            continue
        query = dict(urllib.parse.parse_qsl(request.target.split("?", 1)[1] if "?" in request.target else ""))
        if all(query.get(key) == value for key, value in fields.items()):
            found.append(request)
    return found


def wait_for_report(origin, since, timeout=15, **fields):
    return desktop.wait_until(lambda: reports(origin, since, **fields), timeout,
                              what=f"a report {fields} from the {origin} page")[0]


def close_request(window):
    """Asks the window manager to close the window, as its close button would
    (WM_DELETE_WINDOW through _NET_CLOSE_WINDOW): a request, not a kill."""
    subprocess.run(["wmctrl", "-i", "-c", window.hex_id], check=True, capture_output=True, timeout=20)


# Far from every control of the test pages, so the pointer hovers nothing.
POINTER_REST = (1900, 1070)


def click(window, point):
    """Clicks a control of a test page by its client-area coordinates.

    The pointer is first sent away from it: `xdotool mousemove --sync` to the
    place where the pointer already is waits for a motion that never comes,
    which would stall a second click on the same control for many seconds.
    """
    rest_pointer()
    window.click(*point)


def rest_pointer():
    """Sends the pointer to POINTER_REST without waiting for a motion, which
    does not come when it is there already."""
    subprocess.run(["xdotool", "mousemove", str(POINTER_REST[0]), str(POINTER_REST[1])],
                   capture_output=True, timeout=20)
