"""Helpers for the download tests: the test page and the hostile frame's
fixed layout, the application's own folders, a fake file manager on the bus,
and reading the download entries that the application draws over the page
through the accessibility tree (AT-SPI on the test bed's session bus)."""

import os
import re
import subprocess
import urllib.parse
from pathlib import Path

import desktop
import windows_support as ws
from desktop import check

APP_ID = "br.com.zelvo.desktop"
DOWNLOAD_TITLE = "Download concluído"
DOWNLOAD_BODY = "O arquivo está na pasta Downloads."
# The body of the demo site's /download/<name> route starts with this line.
DOWNLOAD_TEXT = "Relatório de demonstração da Zelvo.\n"
# The slow route's content repeats this text.
SLOW_PATTERN = b"Zelvo download de teste. "

TEST_PAGE = "e2e/downloads.html"
# Where demo/panel-site/panel/e2e/downloads.html puts its frame, and where
# demo/hostile-site/downloads.html puts its buttons inside it (client-area
# coordinates of the window).
FRAME_LEFT, FRAME_TOP = 40, 100
PLANTED_BUTTON = (FRAME_LEFT + 20 + 150, FRAME_TOP + 20 + 30)

# The height of the title strip that the entries must leave free.
TITLE_STRIP = 56


def test_link(frame=None, start=(), race=0):
    """The zelvo:// link that opens the test page with a frame and downloads."""
    query = []
    if frame:
        query.append(("frame", frame))
    query.extend(("start", path) for path in start)
    if race:
        query.append(("race", str(race)))
    return f"zelvo://panel/{TEST_PAGE}?{urllib.parse.urlencode(query)}"


def hostile_origin():
    return os.environ["ZELVO_TEST_HOSTILE_ORIGIN"]


def app_folders(env):
    """The application's data, cache and configuration folders in a profile."""
    return {name: Path(env[variable]) / APP_ID
            for name, variable in (("data", "XDG_DATA_HOME"), ("cache", "XDG_CACHE_HOME"),
                                   ("config", "XDG_CONFIG_HOME"))}


def staging_folder(env):
    return app_folders(env)["cache"] / "downloads"


def staged_files(env):
    """Every file that downloads in progress have in the staging folder."""
    root = staging_folder(env)
    try:
        return [p for p in root.rglob("*") if not p.is_dir()] if root.is_dir() else []
    except FileNotFoundError:  # a download ended meanwhile
        return staged_files(env)


def staged_bytes(env):
    """How much the downloads in progress have written so far."""
    total = 0
    for path in staged_files(env):
        try:
            total += path.stat().st_size
        except FileNotFoundError:
            pass
    return total


def folder_listing(folder):
    return sorted(p.name for p in Path(folder).iterdir())


def download_notifications(daemon):
    return [n for n in daemon.notifications() if n["summary"] == DOWNLOAD_TITLE]


def file_uri(path):
    return Path(path).as_uri()


def second_launch(binary, env, link):
    """Hands a link to the running application, as a click on it would."""
    launcher = desktop.App(binary, args=[link], env=env, fresh_profile=False).start()
    status = launcher.process.wait(30)
    check(status == 0, f"the second launch with {link} ended with status {status}:\n{launcher.output()[-2000:]}")


class FakeFileManager:
    """tests/support/fake_file_manager.py on the test bed's session bus."""

    def __init__(self, log_path):
        self.log_path = Path(log_path)
        self.process = None

    def __enter__(self):
        self.log_path.write_text("")
        self.process = subprocess.Popen([ws.PYTHON, str(ws.SUPPORT_DIR / "fake_file_manager.py"),
                                         str(self.log_path)], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        desktop.wait_until(lambda: desktop.bus_name_has_owner("org.freedesktop.FileManager1"), 15,
                           what="the fake file manager on the bus")
        return self

    def __exit__(self, *exc):
        desktop.stop_process(self.process)
        return False

    def calls(self):
        return desktop.read_json_lines(self.log_path)


def click_notification(notification_id):
    """Plays the user clicking a notification of the fake daemon."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                    "--object-path", "/org/freedesktop/Notifications", "--method",
                    "org.zelvo.test.FakeNotifications.InvokeAction", str(notification_id), "default"],
                   check=True, capture_output=True, timeout=20)


# The accessibility bus's launcher (at-spi2-core): the test bed's session bus
# does not start it by itself.
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibleApp(ws.RecordingApp):
    """The application with its accessibility bridge on (the test bed turns
    it off for every other run), so that its widgets can be read over AT-SPI,
    on an accessibility bus that lives as long as the application."""

    bus_launcher = None

    def _profile_env(self):
        env = super()._profile_env()
        env.pop("NO_AT_BRIDGE", None)
        return env

    def start(self):
        if not os.access(AT_SPI_BUS_LAUNCHER, os.X_OK):
            desktop.skip(f"{AT_SPI_BUS_LAUNCHER} is missing: nothing can read the window over AT-SPI")
        self.bus_launcher = subprocess.Popen([AT_SPI_BUS_LAUNCHER], stdin=subprocess.DEVNULL,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        desktop.wait_until(self._accessibility_bus_up, timeout=15, what="the accessibility bus")
        super().start()

    def stop(self, timeout=5):
        try:
            return super().stop(timeout)
        finally:
            desktop.stop_process(self.bus_launcher)

    def _accessibility_bus_up(self):
        if self.bus_launcher.poll() is not None:
            raise desktop.TestFailure(f"the accessibility bus launcher exited with {self.bus_launcher.returncode}")
        return desktop.bus_name_has_owner("org.a11y.Bus")


# --- Reading the window through AT-SPI ---------------------------------------

# Subtrees that hold the page's own content, not the application's widgets.
_PAGE_ROLES = {"document web", "document frame", "embedded", "html container"}
_AMOUNT = re.compile(r"^(\d+(?:,\d+)?) (bytes?|kB|MB|GB)")
_UNITS = {"byte": 1, "bytes": 1, "kB": 1000, "MB": 1000 ** 2, "GB": 1000 ** 3}


def _atspi():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


class Accessibility:
    """The accessible tree of one application process."""

    def __init__(self, pid):
        self.pid = pid
        self.Atspi = _atspi()
        self._app = None

    def application(self, timeout=30):
        def find():
            root = self.Atspi.get_desktop(0)
            for i in range(root.get_child_count()):
                child = root.get_child_at_index(i)
                try:
                    if child is not None and child.get_process_id() == self.pid:
                        return child
                except Exception:  # an application that went away meanwhile
                    continue
            return None
        if self._app is None:
            self._app = desktop.wait_until(find, timeout, interval=0.25,
                                           what="the application on the accessibility bus")
        return self._app

    def _walk(self, node, depth=0):
        if node is None or depth > 25:
            return
        yield node
        try:
            if node.get_role_name() in _PAGE_ROLES:
                return
            count = node.get_child_count()
        except Exception:
            return
        for i in range(count):
            try:
                child = node.get_child_at_index(i)
            except Exception:
                continue
            yield from self._walk(child, depth + 1)

    def refresh(self):
        app = self.application()
        app.clear_cache()
        return app

    def download_list(self):
        """The node of the download list, or None while it is not shown."""
        for node in self._walk(self.refresh()):
            try:
                if node.get_name() == "Downloads" and node.get_role_name() == "scroll pane":
                    return node
            except Exception:
                continue
        return None

    def entries(self):
        """The download entries shown now: {file name: DownloadEntry}."""
        found = {}
        downloads = self.download_list()
        if downloads is None:
            return found
        showing = self.Atspi.StateType.SHOWING
        for node in self._walk(downloads):
            try:
                if node.get_role_name() == "list item" and node.get_name() \
                        and node.get_state_set().contains(showing):
                    found[node.get_name()] = DownloadEntry(self, node)
            except Exception:
                continue
        return found

    def wait_for_entry(self, name, timeout=30, what=None):
        return desktop.wait_until(lambda: self.entries().get(name), timeout, interval=0.2,
                                  what=what or f"a download entry for {name}")

    def wait_for_no_entry(self, name, timeout=30):
        desktop.wait_until(lambda: name not in self.entries(), timeout, interval=0.2,
                           what=f"the download entry for {name} to go")


class DownloadEntry:
    def __init__(self, accessibility, node):
        self.accessibility = accessibility
        self.node = node

    def _descendants(self):
        return list(self.accessibility._walk(self.node))

    def labels(self):
        texts = []
        for node in self._descendants():
            try:
                if node.get_role_name() == "label":
                    texts.append(node.get_name())
            except Exception:
                continue
        return texts

    def received(self):
        """The amount received, in bytes, as the entry's status line says it."""
        for text in self.labels():
            match = _AMOUNT.match(text or "")
            if match:
                return float(match.group(1).replace(",", ".")) * _UNITS[match.group(2)]
        return None

    def status(self):
        for text in self.labels():
            if _AMOUNT.match(text or "") or (text or "").startswith("Concluído"):
                return text
        return None

    def has_progress_bar(self):
        showing = self.accessibility.Atspi.StateType.SHOWING
        return any(n.get_role_name() == "progress bar" and n.get_state_set().contains(showing)
                   for n in self._descendants())

    def button(self, label):
        showing = self.accessibility.Atspi.StateType.SHOWING
        for node in self._descendants():
            try:
                if node.get_role_name() == "push button" and node.get_name() == label \
                        and node.get_state_set().contains(showing):
                    return node
            except Exception:
                continue
        return None

    def press(self, label):
        node = self.button(label)
        check(node is not None, f"the entry has no {label!r} button; it shows {self.labels()}")
        action = node.get_action_iface()
        check(action is not None, f"the {label!r} button offers no action")
        action.do_action(0)

    def extents(self):
        """(x, y, width, height) of the entry on the screen."""
        rect = self.node.get_extents(self.accessibility.Atspi.CoordType.SCREEN)
        return rect.x, rect.y, rect.width, rect.height


def wait_for_file(path, timeout=30):
    desktop.wait_until(lambda: Path(path).is_file(), timeout, what=f"the file {path}")

