"""Helpers for the end-to-end tests of the desktop commands and the title bar.

They start the fake D-Bus peers of tests/support (the launcher-entry watcher,
the notification daemon), make the URL recorder the default handler in a
private XDG profile, and read the reports that the e2e pages send to the demo
site ("/e2e-report?passo=...&resultado=...").
"""

import os
import subprocess
import tempfile
import urllib.parse
from pathlib import Path

import desktop

SUPPORT_DIR = Path(__file__).resolve().parent.parent / "support"
PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else "python3"


def panel_page_link(page):
    """The deep link that opens the panel window on one of the e2e pages."""
    return f"zelvo://panel/e2e/{page}"


def scratch_dir(prefix):
    base = Path(os.environ.get("ZELVO_TEST_DIR", tempfile.gettempdir()))
    return Path(tempfile.mkdtemp(prefix=prefix, dir=base))


class Peer:
    """A fake D-Bus peer from tests/support that logs JSON lines to a file.

    It is ready once it owns its bus name; it is stopped by its PID.
    """

    def __init__(self, script, bus_name, extra_args=()):
        self.log = scratch_dir(Path(script).stem + ".") / "log.jsonl"
        self.log.touch()
        self.bus_name = bus_name
        self.process = subprocess.Popen([PYTHON, str(SUPPORT_DIR / script), str(self.log), *extra_args],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        try:
            desktop.wait_until(lambda: self._ready(), 15, what=f"the bus name {bus_name}")
        except desktop.TestFailure:
            self.stop()
            raise

    def _ready(self):
        if self.process.poll() is not None:
            raise desktop.TestFailure(f"{self.bus_name} peer exited: {self.process.stderr.read()}")
        return desktop.bus_name_has_owner(self.bus_name)

    def entries(self):
        return desktop.read_json_lines(self.log)

    def stop(self):
        desktop.stop_process(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


def launcher_entry_watcher():
    return Peer("launcher_entry_watcher.py", "test.LauncherEntryWatcher")


def notification_daemon():
    return Peer("fake_notification_daemon.py", "org.freedesktop.Notifications")


class UrlRecorder:
    """Private XDG data and config folders whose default URL handler logs URLs."""

    def __init__(self):
        root = scratch_dir("url-recorder.")
        self.data_home = root / "data"
        self.config_home = root / "config"
        self.log = root / "opened-urls.log"
        self.log.touch()
        subprocess.run([PYTHON, str(SUPPORT_DIR / "register_url_recorder.py"), str(self.data_home),
                        str(self.config_home), str(self.log)],
                       check=True, capture_output=True, timeout=20)

    def env(self):
        """The application's environment entries that make the recorder its URL handler."""
        return {"XDG_DATA_HOME": str(self.data_home), "XDG_CONFIG_HOME": str(self.config_home)}

    def urls(self):
        return [line for line in self.log.read_text(encoding="utf-8").splitlines() if line]


# --- Reports from the e2e pages ------------------------------------------------

def reports(origin="panel", since=0.0):
    """The (step, result) pairs that the e2e pages of one origin reported, in order."""
    found = []
    for request in desktop.requests(origin, since):
        if request.path != "/e2e-report":
            continue
        query = urllib.parse.parse_qs(request.target.split("?", 1)[1] if "?" in request.target else "")
        found.append((query.get("passo", [""])[0], query.get("resultado", [""])[0]))
    return found


def wait_for_report(step, origin="panel", since=0.0, timeout=30):
    """The result of the first report of a step, once it has arrived."""
    def arrived():
        for name, result in reports(origin, since):
            if name == step:
                return (result,)
        return None
    return desktop.wait_until(arrived, timeout, what=f"the page's report of {step!r} on the {origin} origin")[0]


def report_of(step, origin="panel", since=0.0):
    """The result of a step's first report, or None when it has not arrived."""
    for name, result in reports(origin, since):
        if name == step:
            return result
    return None


def new_windows(app, known_ids):
    """The application's top-level windows whose ids are not among known_ids."""
    return [w for w in app.windows() if w.id not in known_ids]
