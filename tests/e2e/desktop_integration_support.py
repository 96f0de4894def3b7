"""Helpers for the desktop-integration tests: tray, single instance, deep links,
window state and installation.

They drive the application the way the desktop does: a stand-in status
notifier watcher reads and clicks the tray menu over D-Bus, `gio open` hands
zelvo: links to whatever desktop entry the profile's mimeapps.list names,
the window manager is asked to close, maximize and activate windows, and the
window-state file is read from the profile's configuration folder.
"""

import json
import os
import re
import subprocess
import sys
import time
from pathlib import Path

import desktop
from desktop import TestFailure, check, wait_until

REPO_DIR = Path(__file__).resolve().parents[2]
SUPPORT_DIR = REPO_DIR / "tests" / "support"
PACKAGING_DIR = REPO_DIR / "packaging"

# The application id: it names the desktop entry, the D-Bus name of the
# running copy and the configuration folder that holds the window state.
APP_ID = "br.com.zelvo.desktop"
DESKTOP_ID = APP_ID + ".desktop"
STATE_FILE_NAME = ".window-state.json"
PANEL_TITLE = "Zelvo"
SYSTEM_PYTHON = "/usr/bin/python3"


# --- Processes ----------------------------------------------------------------

def process_exists(pid):
    """Whether a process with this PID is alive (a zombie counts as gone)."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return False
    match = re.search(r"^State:\s*(\S)", status, re.MULTILINE)
    return bool(match) and match.group(1) != "Z"


def app_processes(binary, env):
    """PIDs of the application binary started with this profile.

    A process counts when its executable is the binary and its environment
    names the same configuration folder, so copies run by other tests on
    the same machine are never counted.
    """
    wanted_exe = os.path.realpath(binary)
    marker = f"XDG_CONFIG_HOME={env['XDG_CONFIG_HOME']}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if os.path.realpath(entry / "exe") != wanted_exe:
                continue
            variables = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if marker in variables and process_exists(int(entry.name)):
            found.append(int(entry.name))
    return sorted(found)


def wait_for_exit(process, timeout, what="the application"):
    """Waits for a child process to end and answers its exit status."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"{what} (PID {process.pid}) was still running {timeout:g} s later")


def wait_for_pid_exit(pid, timeout, what="the application"):
    """Waits for a process that is not our child to end."""
    wait_until(lambda: not process_exists(pid), timeout, what=f"{what} (PID {pid}) to end")


# --- Windows --------------------------------------------------------------------

def active_window_id():
    """The window the window manager reports as active, or None."""
    text = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True,
                          text=True, timeout=20).stdout
    match = re.search(r"window id # (0x[0-9a-f]+)", text)
    return int(match.group(1), 16) if match else None


def is_mapped(window):
    return window.map_state() == "IsViewable"


def wait_mapped(window, timeout=15, what="the window"):
    wait_until(lambda: is_mapped(window), timeout, what=f"{what} to be mapped")


def wait_unmapped(window, timeout=15, what="the window"):
    wait_until(lambda: not is_mapped(window), timeout, what=f"{what} to be hidden")


def wait_active(window, timeout=15, what="the window"):
    wait_until(lambda: active_window_id() == window.id, timeout, what=f"{what} to be the active window")


def request_close(window):
    """Asks the window manager to close the window, as its close button would."""
    subprocess.run(["wmctrl", "-i", "-c", window.hex_id], check=True, timeout=20)


def set_maximized(window, maximized):
    action = "add" if maximized else "remove"
    subprocess.run(["wmctrl", "-i", "-r", window.hex_id, "-b", f"{action},maximized_vert,maximized_horz"],
                   check=True, timeout=20)


def is_maximized(window):
    return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= window.net_wm_state()


def other_window(app, known):
    """A window of the application other than the given one, once it exists."""
    others = [w for w in app.windows() if w.id != known.id]
    return others[0] if others else None


# --- Requests seen by the demo site ---------------------------------------------

def requests_for(path_prefix, origin="panel", since=0.0):
    return [r for r in desktop.requests(origin, since) if r.path.startswith(path_prefix)]


def wait_for_target(target, origin="panel", since=0.0, timeout=30):
    """Waits for a request whose whole target (path and query) is `target`."""
    return wait_until(lambda: [r for r in desktop.requests(origin, since) if r.target == target],
                      timeout, what=f"a request for {target} on the {origin} origin")[0]


def stays_quiet(path_prefix, since, period=2.0, origin="panel"):
    """Answers the requests under path_prefix (a text or a tuple of texts) made
    since `since`, after watching for `period` seconds or until the first one
    comes; a test that expects none checks that the list is empty."""
    deadline = time.monotonic() + period
    while time.monotonic() < deadline:
        found = requests_for(path_prefix, origin, since)
        if found:
            return found
        time.sleep(0.1)
    return requests_for(path_prefix, origin, since)


# --- Window-state file ------------------------------------------------------------

def state_file(env):
    return Path(env["XDG_CONFIG_HOME"]) / APP_ID / STATE_FILE_NAME


def read_state(env):
    """The parsed window-state file; None when it does not exist.

    Fails when the file exists but is not a JSON object: the application
    must never leave such a file behind.
    """
    path = state_file(env)
    try:
        text = path.read_text(encoding="utf-8")
    except FileNotFoundError:
        return None
    try:
        document = json.loads(text)
    except json.JSONDecodeError as error:
        raise TestFailure(f"the window-state file {path} is not valid JSON ({error}): {text[:400]!r}")
    check(isinstance(document, dict), f"the window-state file {path} is not a JSON object: {text[:400]!r}")
    return document


def main_entry(env):
    document = read_state(env)
    return None if document is None else document.get("main")


# --- Tray: a stand-in StatusNotifierWatcher ---------------------------------------

def _gio():
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    return Gio, GLib


def _bus():
    Gio, _ = _gio()
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def _call(name, path, interface, method, args, reply_type):
    Gio, GLib = _gio()
    return _bus().call_sync(name, path, interface, method, args,
                            GLib.VariantType(reply_type) if reply_type else None,
                            Gio.DBusCallFlags.NONE, 5000, None)


def name_has_owner(name):
    _, GLib = _gio()
    reply = _call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")
    return reply.unpack()[0]


class TrayWatcher:
    """fake_status_notifier_watcher.py run by the test, stopped by its PID."""

    WATCHER_NAME = "org.kde.StatusNotifierWatcher"

    def __init__(self, log_dir):
        self.log = Path(log_dir) / "tray-watcher.jsonl"
        self.output = Path(log_dir) / "tray-watcher.out"
        self.process = None

    def __enter__(self):
        if name_has_owner(self.WATCHER_NAME):
            desktop.skip(f"{self.WATCHER_NAME} is already owned on this session bus")
        self.log.write_text("")
        with open(self.output, "wb") as output:
            self.process = subprocess.Popen(
                [SYSTEM_PYTHON, str(SUPPORT_DIR / "fake_status_notifier_watcher.py"), str(self.log)],
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)

        def owned():
            if self.process.poll() is not None:
                raise TestFailure(f"the fake watcher exited with {self.process.returncode}: "
                                  f"{self.output.read_text(errors='replace')[-1000:]}")
            return name_has_owner(self.WATCHER_NAME)
        wait_until(owned, 15, what=f"the fake watcher to own {self.WATCHER_NAME}")
        return self

    def __exit__(self, *exc):
        desktop.stop_process(self.process)
        return False

    def items(self):
        return desktop.read_json_lines(self.log)

    def wait_for_item(self, timeout=30):
        return wait_until(lambda: (self.items() or [None])[0], timeout,
                          what="a tray item to register with the status notifier watcher")


class TrayItem:
    """A registered StatusNotifierItem and its dbusmenu, read and clicked live."""

    def __init__(self, record):
        self.bus_name = record["bus_name"]
        self.path = record["path"]
        self.record = record
        _, GLib = _gio()
        (properties,) = _call(self.bus_name, self.path, "org.freedesktop.DBus.Properties", "GetAll",
                              GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})").unpack()
        self.properties = properties
        self.menu_path = properties.get("Menu", "/")

    def menu(self):
        """The menu's top-level entries as (id, label, enabled, visible) tuples."""
        _, GLib = _gio()
        _, layout = _call(self.bus_name, self.menu_path, "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
        entries = []
        for child in layout[2]:
            item_id, properties, _children = child
            entries.append((item_id, properties.get("label", ""), properties.get("enabled", True),
                            properties.get("visible", True)))
        return entries

    def click(self, label):
        """Sends the "clicked" event to the entry with this label, as a panel does."""
        _, GLib = _gio()
        matches = [entry for entry in self.menu() if entry[1] == label]
        check(len(matches) == 1, f"expected one tray menu entry labelled {label!r}, menu is {self.menu()}")
        _call(self.bus_name, self.menu_path, "com.canonical.dbusmenu", "Event",
              GLib.Variant("(isvu)", (matches[0][0], "clicked", GLib.Variant("i", 0), int(time.time()))), None)


# --- The zelvo: scheme ---------------------------------------------------------------

def desktop_entry_text(binary):
    """The packaged desktop entry, launching the binary under test."""
    template = (PACKAGING_DIR / f"{DESKTOP_ID}.in").read_text(encoding="utf-8")
    text = template.replace("@ZELVO_BUNDLE_ID@", APP_ID).replace("@PROJECT_DESCRIPTION@", "Zelvo")
    check("@" not in text, f"the desktop entry template has a placeholder this test does not fill: {text}")
    text, count = re.subn(r"^Exec=.*$", f"Exec={binary} %u", text, flags=re.MULTILINE)
    check(count == 1, "the desktop entry template has no single Exec line")
    return text


def _add_mime_default(config_home, mime_type, desktop_id):
    """Pins desktop_id for mime_type in mimeapps.list, keeping other entries."""
    path = Path(config_home) / "mimeapps.list"
    sections = {}
    order = []
    current = None
    if path.exists():
        for line in path.read_text(encoding="utf-8").splitlines():
            stripped = line.strip()
            if stripped.startswith("[") and stripped.endswith("]"):
                current = stripped[1:-1]
                if current not in sections:
                    sections[current] = []
                    order.append(current)
            elif stripped and current is not None:
                sections[current].append(stripped)
    for section, value in (("Default Applications", desktop_id), ("Added Associations", desktop_id + ";")):
        if section not in sections:
            sections[section] = []
            order.append(section)
        sections[section] = [l for l in sections[section] if not l.startswith(mime_type + "=")]
        sections[section].append(f"{mime_type}={value}")
    path.write_text("".join(f"[{s}]\n" + "".join(l + "\n" for l in sections[s]) + "\n" for s in order),
                    encoding="utf-8")


def register_scheme_handler(env, binary):
    """Installs the app's desktop entry in the profile and makes it the zelvo: handler."""
    applications = Path(env["XDG_DATA_HOME"]) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / DESKTOP_ID).write_text(desktop_entry_text(binary), encoding="utf-8")
    Path(env["XDG_CONFIG_HOME"]).mkdir(parents=True, exist_ok=True)
    _add_mime_default(env["XDG_CONFIG_HOME"], "x-scheme-handler/zelvo", DESKTOP_ID)
    answer = subprocess.run(["gio", "mime", "x-scheme-handler/zelvo"], env=env, capture_output=True,
                            text=True, timeout=20)
    check(DESKTOP_ID in answer.stdout,
          f"gio does not name {DESKTOP_ID} as the zelvo: handler: {answer.stdout} {answer.stderr}")


def gio_open(uri, env, log_path):
    """`gio open uri` with the profile's environment.

    The launched application inherits gio's output, so it goes to a file:
    a pipe would keep the call waiting until the application ends.
    """
    with open(log_path, "ab") as output:
        result = subprocess.run(["gio", "open", uri], env=env, stdin=subprocess.DEVNULL,
                                stdout=output, stderr=output, timeout=30)
    check(result.returncode == 0,
          f"gio open {uri} failed with {result.returncode}: {Path(log_path).read_text(errors='replace')[-1000:]}")


def profile_env():
    """A fresh profile as desktop.App makes one, without starting anything."""
    app = desktop.App(desktop.app_binary())
    return app._profile_env(), app.profile_dir


def log(message):
    print(message, flush=True, file=sys.stdout)
