"""Driving the application from the outside, on the test bed's display.

The end-to-end tests run inside scripts/headless-desktop (a private session
bus, the demo site and a display: Xvfb with openbox, or weston's headless
Wayland compositor). This module starts the application, finds its windows,
reads what the window manager and the X server know about them (geometry,
state, frame, size hints), moves the pointer, takes screenshots for pixel
checks and reads the demo site's request logs.

Everything about windows uses the standard X tools (wmctrl, xwininfo, xprop,
xdotool) and, for screenshots, GDK through python3-gi, so a test reads like a
person checking the window by hand. A Wayland session offers none of that: no
client may list, read or click another's windows, and the headless compositor
has no pointer or keyboard. There a test reads back what the application
asks of the demo site, what its pages report, its window-state file and its
D-Bus traffic, and leaves its X11-only checks out (x11_only).
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

# CTest treats this exit status as "skipped" (SKIP_RETURN_CODE).
SKIP_STATUS = 77


class TestFailure(AssertionError):
    pass


def skip(reason):
    """Ends the test as skipped, with the reason on standard output."""
    print(f"SKIP: {reason}", flush=True)
    sys.exit(SKIP_STATUS)


def check(condition, message):
    """Fails the test with a message that says what was expected."""
    if not condition:
        raise TestFailure(message)


def run_test(test):
    """Runs a test function and turns its outcome into the exit status."""
    try:
        test()
    except TestFailure as failure:
        print(f"FAIL: {failure}", flush=True)
        sys.exit(1)
    print("PASS", flush=True)
    sys.exit(0)


def wait_until(predicate, timeout, interval=0.1, what="condition"):
    """Polls predicate() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TestFailure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def stop_process(process, timeout=5):
    """Stops a child process by its PID: SIGTERM, then SIGKILL if it lingers."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def read_json_lines(path):
    """The records of a JSON-lines log, as a fake peer writes it."""
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    return [json.loads(line) for line in lines if line.strip()]


def bus_name_has_owner(name):
    """Whether some peer owns `name` on the session bus."""
    result = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
         "--object-path", "/org/freedesktop/DBus", "--method",
         "org.freedesktop.DBus.NameHasOwner", name],
        capture_output=True, text=True, timeout=10)
    return result.returncode == 0 and "true" in result.stdout


def _tool(*args, check_status=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=20)
    if check_status and result.returncode != 0:
        raise TestFailure(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


# --- The test bed -----------------------------------------------------------

def require_test_bed(needs_wm=True, needs_servers=True):
    """Skips unless the test runs inside scripts/headless-desktop with what it needs."""
    if os.environ.get("ZELVO_TEST_DESKTOP") != "1":
        skip("not inside scripts/headless-desktop")
    # On Wayland the compositor manages the windows; a real desktop has its own.
    if needs_wm and os.environ.get("ZELVO_TEST_WM") not in ("openbox", "weston", "gnome-shell", "kwin",
                                                             "xfwm4"):
        skip("the test bed runs without a window manager")
    if needs_servers and os.environ.get("ZELVO_TEST_SERVERS") != "1":
        skip("the test bed runs without the demo site")


def session():
    """The test bed's display session: "x11" or "wayland"."""
    return os.environ.get("ZELVO_TEST_SESSION", "x11")


def on_wayland():
    return session() == "wayland"


def x11_only(what):
    """Whether a check that needs X11 runs; on Wayland it says that it is left out."""
    if on_wayland():
        print(f"not on Wayland: {what}", flush=True)
        return False
    return True


def screen_size():
    """The test bed's screen (X11) or compositor output (Wayland): (width, height)."""
    width, height = os.environ.get("ZELVO_TEST_SCREEN", "1920x1080").split("x")
    return int(width), int(height)


def app_binary():
    """The application binary under test, or a skip when it has not been built."""
    path = os.environ.get("ZELVO_APP_BINARY", "")
    if not path:
        skip("ZELVO_APP_BINARY is not set (run the test through CTest)")
    if not os.access(path, os.X_OK):
        skip(f"the application binary {path} does not exist yet")
    return path


@dataclass(frozen=True)
class Request:
    time: float  # CLOCK_MONOTONIC seconds, comparable with time.monotonic()
    method: str
    target: str

    @property
    def path(self):
        return self.target.split("?", 1)[0]


def requests(origin="panel", since=0.0):
    """The requests one origin of the demo site has received, oldest first."""
    variable = {"panel": "ZELVO_TEST_PANEL_LOG", "backoffice": "ZELVO_TEST_BACKOFFICE_LOG",
                "hostile": "ZELVO_TEST_HOSTILE_LOG", "idp": "ZELVO_TEST_IDP_LOG"}[origin]
    log = Path(os.environ[variable])
    found = []
    for line in log.read_text(encoding="utf-8", errors="replace").splitlines():
        parts = line.split(" ")
        if len(parts) < 3:
            continue
        try:
            stamp = float(parts[0])
        except ValueError:
            continue
        if stamp >= since:
            found.append(Request(stamp, parts[1], parts[2]))
    return found


def wait_for_request(path, origin="panel", since=0.0, timeout=30):
    """Waits until the given path has been requested from an origin."""
    return wait_until(lambda: [r for r in requests(origin, since) if r.path == path],
                      timeout, what=f"a request for {path} on the {origin} origin")[0]


# --- The application --------------------------------------------------------

# The headless compositor has no input seat, so GTK's lookups of the keyboard
# fail inside GTK and the engine whatever the application does.
SEATLESS_CRITICAL = "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed"


class App:
    """One run of the application, with a fresh user profile of its own.

    Every run gets new HOME and XDG folders (and so an empty Downloads folder
    and no stored window state), so tests never see each other's leftovers.
    The process leads its own process group and is stopped by its PID.
    """

    def __init__(self, binary, args=(), env=None, fresh_profile=True, prepare=None):
        self.binary = binary
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.fresh_profile = fresh_profile
        # Called with the environment before the process starts, to put
        # things into the profile (files a test plants, for one).
        self.prepare = prepare
        self.process = None
        self.started_at = None
        self.profile_dir = None
        self.output_path = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        if exc[0] is not None and self.output_path and self.output_path.exists():
            output = self.output_path.read_text(errors="replace")[-4000:]
            if output.strip():
                print(f"--- application output ---\n{output}", flush=True)
        return False

    @property
    def pid(self):
        return self.process.pid

    @property
    def downloads(self):
        return Path(self.env["HOME"]) / "Downloads"

    def _profile_env(self):
        env = dict(os.environ)
        base = Path(os.environ.get("ZELVO_TEST_DIR", tempfile.gettempdir()))
        self.profile_dir = Path(tempfile.mkdtemp(prefix="app-profile.", dir=base))
        if self.fresh_profile:
            folders = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data",
                       "XDG_CACHE_HOME": "cache", "XDG_STATE_HOME": "state"}
            for variable, name in folders.items():
                (self.profile_dir / name).mkdir()
                env[variable] = str(self.profile_dir / name)
            downloads = self.profile_dir / "home" / "Downloads"
            downloads.mkdir()
            (self.profile_dir / "config" / "user-dirs.dirs").write_text(
                f'XDG_DOWNLOAD_DIR="{downloads}"\n')
        env.update(self.extra_env)
        return env

    def start(self):
        self.env = self._profile_env()
        if on_wayland():
            # Without an X display to fall back to, the run is a Wayland one.
            check(self.env.get("GDK_BACKEND") == "wayland" and self.env.get("WAYLAND_DISPLAY")
                  and not self.env.get("DISPLAY"),
                  "a Wayland test bed must give the application GDK_BACKEND=wayland, WAYLAND_DISPLAY "
                  "and no DISPLAY")
        if self.prepare:
            self.prepare(self.env)
        self.output_path = self.profile_dir / "app-output.log"
        output = open(self.output_path, "wb")
        self.started_at = time.monotonic()
        self.process = subprocess.Popen([self.binary, *self.args], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=output,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        output.close()
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self, timeout=5):
        """Stops the application and anything it started in its process group."""
        if self.process is None:
            return None
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return self.process.wait()

    def output(self):
        return self.output_path.read_text(errors="replace") if self.output_path else ""

    def criticals(self):
        """The GLib criticals in the application's output that are not the test bed's own."""
        return [line for line in self.output().splitlines()
                if "-CRITICAL **" in line and SEATLESS_CRITICAL not in line]

    def check_no_criticals(self):
        found = self.criticals()
        check(not found, "the application logged criticals:\n" + "\n".join(found[:10]))

    def windows(self, title=None):
        """Top-level windows of this process (by _NET_WM_PID), optionally by title."""
        return [w for w in top_level_windows()
                if w.pid == self.pid and (title is None or w.title == title)]

    def wait_for_window(self, title, timeout=30):
        check(not on_wayland(), "windows cannot be listed in a Wayland session; wait for the page instead")

        def found():
            if not self.running():
                raise TestFailure(f"the application exited with status {self.process.returncode} "
                                  f"before showing a window titled {title!r}:\n{self.output()[-2000:]}")
            return self.windows(title)
        return wait_until(found, timeout, what=f"a window titled {title!r}")[0]


# --- Windows ----------------------------------------------------------------

@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int

    @property
    def size(self):
        return (self.width, self.height)


@dataclass(frozen=True)
class MotifHints:
    flags: int
    functions: int
    decorations: int

    @property
    def undecorated(self):
        # Bit 1 of the flags says that the decorations field is meaningful.
        return bool(self.flags & 2) and self.decorations == 0


@dataclass(frozen=True)
class Window:
    """A client window as the window manager lists it (wmctrl -lp)."""

    id: int
    pid: int
    title: str

    @property
    def hex_id(self):
        return f"0x{self.id:08x}"

    def info(self):
        # xwininfo also walks the window's ancestors; while the window manager
        # unmaps or reparents the window, its frame can vanish under the query
        # ("Bad Drawable" for the frame). That is a race of the reading, not an
        # answer: read again.
        for _ in range(10):
            result = subprocess.run(["xwininfo", "-id", self.hex_id], capture_output=True, text=True, timeout=20)
            if result.returncode == 0:
                return result.stdout
            time.sleep(0.05)
        raise TestFailure(f"xwininfo -id {self.hex_id} failed: {result.stderr.strip()}")

    def geometry(self):
        """The client area: absolute position of its top-left corner and its size."""
        text = self.info()
        fields = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            match = re.search(rf"^\s*{label}:\s*(-?\d+)", text, re.MULTILINE)
            check(match, f"xwininfo gave no {label} for {self.hex_id}")
            fields[key] = int(match.group(1))
        return Geometry(**fields)

    def map_state(self):
        match = re.search(r"Map State:\s*(\w+)", self.info())
        return match.group(1) if match else None

    def property(self, name):
        """The raw xprop text of one property, or None when it is not set."""
        text = _tool("xprop", "-id", self.hex_id, name, check_status=False).strip()
        # xprop answers "NAME:  not found." for a property the window lacks.
        if not text or text.endswith("not found.") or "no such atom" in text:
            return None
        return text

    def _cardinals(self, name):
        text = self.property(name)
        if text is None or "=" not in text:
            return None
        return [int(v.strip(), 0) for v in text.split("=", 1)[1].split(",") if v.strip()]

    def net_wm_state(self):
        """The _NET_WM_STATE atoms, e.g. {"_NET_WM_STATE_MAXIMIZED_VERT"}."""
        text = self.property("_NET_WM_STATE")
        if text is None or "=" not in text:
            return set()
        return {atom.strip() for atom in text.split("=", 1)[1].split(",") if atom.strip()}

    def frame_extents(self):
        """(left, right, top, bottom) of the window manager's frame, or None."""
        values = self._cardinals("_NET_FRAME_EXTENTS")
        return tuple(values) if values and len(values) == 4 else None

    def motif_hints(self):
        values = self._cardinals("_MOTIF_WM_HINTS")
        if not values or len(values) < 3:
            return None
        return MotifHints(values[0], values[1], values[2])

    def min_size(self):
        """The minimum size from WM_NORMAL_HINTS, or None when none is set."""
        text = self.property("WM_NORMAL_HINTS") or ""
        match = re.search(r"minimum size:\s*(\d+) by (\d+)", text)
        return (int(match.group(1)), int(match.group(2))) if match else None

    def max_size(self):
        text = self.property("WM_NORMAL_HINTS") or ""
        match = re.search(r"maximum size:\s*(\d+) by (\d+)", text)
        return (int(match.group(1)), int(match.group(2))) if match else None

    # Actions. They are asynchronous: poll for their effect.

    def activate(self):
        _tool("xdotool", "windowactivate", "--sync", str(self.id), check_status=False)

    def move(self, x, y):
        _tool("xdotool", "windowmove", str(self.id), str(x), str(y))

    def resize(self, width, height):
        """Asks for a new client size the way a user's resize would, through the WM."""
        _tool("wmctrl", "-i", "-r", self.hex_id, "-e", f"0,-1,-1,{width},{height}")

    def resize_directly(self, width, height):
        """Asks the X server directly (xdotool), bypassing the WM's own checks."""
        _tool("xdotool", "windowsize", str(self.id), str(width), str(height))

    def wait_for_geometry(self, predicate, timeout=5, what="the window geometry"):
        return wait_until(lambda: (lambda g: g if predicate(g) else None)(self.geometry()),
                          timeout, what=what)

    def settled_geometry(self, quiet=0.5, timeout=5):
        """The geometry once it has stopped changing for `quiet` seconds."""
        last = self.geometry()
        last_change = time.monotonic()
        deadline = last_change + timeout
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = self.geometry()
            if now != last:
                last, last_change = now, time.monotonic()
            elif time.monotonic() - last_change >= quiet:
                break
        return last

    def click(self, x, y, button=1):
        """Clicks at a point given in client-area coordinates."""
        g = self.geometry()
        pointer_move(g.x + x, g.y + y)
        _tool("xdotool", "click", str(button))

    def drag(self, start, end, steps=10, button=1):
        """Presses at start, moves in steps to end and releases (client coordinates)."""
        g = self.geometry()
        pointer_move(g.x + start[0], g.y + start[1])
        _tool("xdotool", "mousedown", str(button))
        for i in range(1, steps + 1):
            time.sleep(0.03)
            pointer_move(g.x + start[0] + (end[0] - start[0]) * i // steps,
                         g.y + start[1] + (end[1] - start[1]) * i // steps)
        _tool("xdotool", "mouseup", str(button))

    def screenshot(self):
        """The client area as it is on screen now."""
        g = self.geometry()
        return Screenshot.of_screen(g.x, g.y, g.width, g.height)


def pointer_move(x, y):
    _tool("xdotool", "mousemove", "--sync", str(x), str(y))


def top_level_windows():
    """Every client window the window manager manages: id, owner PID and title."""
    text = _tool("wmctrl", "-lp", check_status=False)
    windows = []
    for line in text.splitlines():
        # 0x01e00003  0 12345  hostname Title with spaces
        match = re.match(r"(0x[0-9a-f]+)\s+(-?\d+)\s+(\d+)\s+\S+\s?(.*)$", line)
        if match:
            windows.append(Window(int(match.group(1), 16), int(match.group(3)), match.group(4)))
    return windows


# --- Screenshots ------------------------------------------------------------

class Screenshot:
    """RGB pixels of a part of the screen, read from the root window with GDK."""

    def __init__(self, pixbuf):
        self.pixbuf = pixbuf
        self.width = pixbuf.get_width()
        self.height = pixbuf.get_height()
        self._stride = pixbuf.get_rowstride()
        self._channels = pixbuf.get_n_channels()
        self._pixels = pixbuf.get_pixels()

    @classmethod
    def of_screen(cls, x, y, width, height):
        import gi
        gi.require_version("Gdk", "3.0")
        from gi.repository import Gdk
        root = Gdk.get_default_root_window()
        check(root is not None, "GDK cannot open the display")
        pixbuf = Gdk.pixbuf_get_from_window(root, x, y, width, height)
        check(pixbuf is not None, f"could not read the screen at {width}x{height}+{x}+{y}")
        return cls(pixbuf)

    def pixel(self, x, y):
        offset = y * self._stride + x * self._channels
        return tuple(self._pixels[offset:offset + 3])

    def save(self, path):
        self.pixbuf.savev(str(path), "png", [], [])
        return path


def colour_distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def blobs(image, box, differs):
    """Connected regions of pixels inside box (x0, y0, x1, y1) for which differs(rgb) holds.

    Each region is returned as its bounding box (x0, y0, x1, y1), inclusive, and
    its pixel count, ordered left to right.
    """
    x0, y0, x1, y1 = box
    inside = {(x, y) for y in range(y0, y1) for x in range(x0, x1) if differs(image.pixel(x, y))}
    found = []
    while inside:
        stack = [inside.pop()]
        xs, ys, count = [], [], 0
        while stack:
            x, y = stack.pop()
            xs.append(x)
            ys.append(y)
            count += 1
            for neighbour in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if neighbour in inside:
                    inside.remove(neighbour)
                    stack.append(neighbour)
        found.append(((min(xs), min(ys), max(xs), max(ys)), count))
    return sorted(found)


def artifact_dir():
    """Where a test keeps screenshots and logs worth looking at after a failure."""
    base = os.environ.get("ZELVO_TEST_ARTIFACTS") or os.path.join(os.getcwd(), "e2e-artifacts")
    os.makedirs(base, exist_ok=True)
    return Path(base)


def copy_artifact(path, name):
    shutil.copyfile(path, artifact_dir() / name)
