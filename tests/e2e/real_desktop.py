"""Reading the application back from a real desktop's own compositor and shell.

scripts/headless-desktop --desktop gnome|plasma|xfce runs GNOME Shell, KWin
with plasmashell, or Xfce. On Wayland no client may list or read another's
windows, so this module asks the compositor itself: GNOME Shell's Eval over
`global.get_window_actors()` (open to the test bed through its extension in
tests/support/), KWin's scripting over D-Bus, and on X11 the window manager's
properties (wmctrl, xprop). Pixels come from the shell's screenshot method,
KWin's ScreenShot2 or the X root window.

Every desktop here answers the same questions:
  windows(pid)            the application's windows: title, app id, focus,
                          frame geometry, maximized/minimized, and whether the
                          compositor draws a title bar around it
  close / activate / resize / set_maximized   as the window's user would
  tray_items()            the StatusNotifierItems the desktop's watcher holds
  notifications()         what the desktop's notification server shows or showed
  screenshot()            the whole screen, as a desktop.Screenshot
  set_dark(bool)          the desktop's own colour-scheme switch
"""

import json
import os
import subprocess
import tempfile
import time
import uuid
from dataclasses import dataclass
from pathlib import Path

import desktop
from desktop import TestFailure, check, wait_until

APP_ID = "br.com.zelvo.desktop"
DESKTOP_ID = APP_ID + ".desktop"
REPO_DIR = Path(__file__).resolve().parents[2]


def kind():
    """The real desktop the test bed runs: "gnome", "plasma", "xfce", or None."""
    value = os.environ.get("ZELVO_TEST_DESKTOP_KIND")
    return value if value in ("gnome", "plasma", "xfce") else None


def require_real_desktop():
    desktop.require_test_bed()
    if kind() is None:
        desktop.skip("not on a real desktop (scripts/headless-desktop --desktop gnome|plasma|xfce)")
    return connect()


def connect():
    return {"gnome": GnomeShell, "plasma": Plasma, "xfce": Xfce}[kind()]()


def _gio():
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    return Gio, GLib


def _bus():
    Gio, _ = _gio()
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(name, path, interface, method, args=None, reply_type=None, timeout_ms=10000, fd_list=None):
    Gio, GLib = _gio()
    reply_type = GLib.VariantType(reply_type) if reply_type else None
    if fd_list is not None:
        reply, _ = _bus().call_with_unix_fd_list_sync(name, path, interface, method, args, reply_type,
                                                        Gio.DBusCallFlags.NONE, timeout_ms, fd_list, None)
        return reply
    return _bus().call_sync(name, path, interface, method, args, reply_type, Gio.DBusCallFlags.NONE,
                            timeout_ms, None)


def bus_pid(name):
    """The PID of the process that owns a bus name."""
    _, GLib = _gio()
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)").unpack()[0]


@dataclass(frozen=True)
class DesktopWindow:
    """One top-level window as the compositor or window manager knows it."""

    handle: str              # the compositor's own id, for the actions
    title: str
    app_id: str              # the Wayland app id, or WM_CLASS's class on X11
    pid: int
    x: int                   # the frame, decorations included
    y: int
    width: int
    height: int
    focused: bool
    maximized: bool
    minimized: bool
    visible: bool            # shown on screen (not hidden, not minimized)
    server_decorated: bool   # the compositor draws a title bar of its own
    desktop_entry: str       # the desktop entry the shell matched it to ("" when none)

    @property
    def size(self):
        return (self.width, self.height)


@dataclass(frozen=True)
class Notification:
    app_name: str
    summary: str
    body: str
    icon: str                # what the server shows as the icon ("" when none)
    desktop_entry: str       # the application the server matched it to ("" when none)
    handle: str


class RealDesktop:
    name = "?"
    # Whether a test can press, move and release a pointer on this desktop.
    has_pointer = True

    # --- Windows -------------------------------------------------------------

    def windows(self, pid=None):
        raise NotImplementedError

    def app_windows(self, app, title=None):
        return [w for w in self.windows(app.pid) if title is None or w.title == title]

    def wait_for_window(self, app, title, timeout=45, predicate=lambda w: True, what=None):
        seen = []

        def found():
            if not app.running():
                raise TestFailure(f"the application exited with status {app.process.returncode} before "
                                  f"showing a window titled {title!r}:\n{app.output()[-2000:]}")
            seen[:] = self.app_windows(app)
            matches = [w for w in seen if (title is None or w.title == title) and predicate(w)]
            return matches[0] if matches else None
        try:
            return wait_until(found, timeout, interval=0.2,
                              what=what or f"a window titled {title!r} on {self.name}")
        except TestFailure as failure:
            raise TestFailure(f"{failure}; the application's windows: {seen}") from None

    def window_state(self, app, title, predicate, timeout=15, what="the window's state"):
        """Waits until the window titled `title` satisfies predicate, and answers it."""
        return self.wait_for_window(app, title, timeout, predicate, what=f"{what} on {self.name}")

    def settled(self, app, title, quiet=0.6, timeout=10):
        """The window once its geometry has not changed for `quiet` seconds
        (the compositor lists a new size before the client has drawn it)."""
        last, since = None, time.monotonic()
        deadline = since + timeout
        while time.monotonic() < deadline:
            windows = self.app_windows(app, title)
            now = windows[0] if windows else None
            if now != last:
                last, since = now, time.monotonic()
            elif now is not None and time.monotonic() - since >= quiet:
                return now
            time.sleep(0.1)
        check(last is not None, f"no window titled {title!r} to settle")
        return last

    def wait_hidden(self, app, title, timeout=15, what="the window to leave the screen"):
        """Waits until no window titled `title` is on screen (a hidden window
        may be listed as such, or not at all)."""
        def hidden():
            if not app.running():
                raise TestFailure(f"the application exited with status {app.process.returncode}")
            return all(not w.visible for w in self.app_windows(app, title))
        wait_until(hidden, timeout, interval=0.2, what=f"{what} on {self.name}")

    def work_area(self):
        """(x, y, width, height) of the space windows may take on the monitor."""
        raise NotImplementedError

    # --- Tray ----------------------------------------------------------------

    def tray_items(self):
        """(bus name, object path) of each item the desktop's watcher holds."""
        try:
            reply = call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.freedesktop.DBus.Properties", "Get",
                         _gio()[1].Variant("(ss)", ("org.kde.StatusNotifierWatcher",
                                                    "RegisteredStatusNotifierItems")), "(v)")
        except Exception:
            return []
        items = []
        for entry in reply.unpack()[0]:
            # "bus-name/object/path" (the AppIndicator extension writes
            # "bus-name@/object/path"), or the bus name alone (the default path)
            bus_name, slash, path = entry.partition("/")
            items.append((bus_name.rstrip("@"), "/" + path if slash else "/StatusNotifierItem"))
        return items

    def app_tray_item(self, app, timeout=30):
        """The application's tray item, once the desktop's watcher holds it."""
        import desktop_integration_support as support

        def found():
            for bus_name, path in self.tray_items():
                try:
                    if bus_pid(bus_name) == app.pid:
                        return support.TrayItem({"bus_name": bus_name, "path": path})
                except Exception:
                    continue
            return None
        return wait_until(found, timeout, interval=0.2, what=f"the application's tray item on {self.name}")

    def tray_shows(self, item):
        """Whether the tray host shows the item (by its own account)."""
        return self.tray_host_registered()

    def tray_host_registered(self):
        try:
            reply = call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.freedesktop.DBus.Properties", "Get",
                         _gio()[1].Variant("(ss)", ("org.kde.StatusNotifierWatcher",
                                                    "IsStatusNotifierHostRegistered")), "(v)")
            return bool(reply.unpack()[0])
        except Exception:
            return False

    # --- Pixels --------------------------------------------------------------

    def screenshot(self):
        raise NotImplementedError

    def save_screenshot(self, name):
        """Keeps a screenshot among the test's artifacts; answers its path."""
        path = desktop.artifact_dir() / name
        try:
            self.screenshot().save(path)
        except Exception as error:  # a picture is a help, never the verdict
            print(f"no screenshot {name}: {error}", flush=True)
        return path


# --- GNOME Shell ---------------------------------------------------------------

GNOME_WINDOWS_JS = """
(() => {
  const tracker = imports.gi.Shell.WindowTracker.get_default();
  const focus = global.display.get_focus_window();
  return JSON.stringify(global.get_window_actors().map(a => a.meta_window)
    .filter(w => w.get_window_type() === imports.gi.Meta.WindowType.NORMAL ||
                 w.get_window_type() === imports.gi.Meta.WindowType.DIALOG)
    .map(w => {
      const r = w.get_frame_rect();
      const b = w.get_buffer_rect();
      const app = tracker.get_window_app(w);
      const x11 = w.get_client_type() === imports.gi.Meta.WindowClientType.X11;
      return {
        handle: String(w.get_id()), title: w.get_title() || "",
        app_id: (x11 ? w.get_wm_class() : w.get_gtk_application_id() || w.get_wm_class()) || "",
        wm_class: w.get_wm_class() || "", pid: w.get_pid(),
        x: r.x, y: r.y, width: r.width, height: r.height,
        focused: w === focus, maximized: w.get_maximized() === imports.gi.Meta.MaximizeFlags.BOTH,
        minimized: w.minimized, visible: w.showing_on_its_workspace() && !w.minimized && w.get_compositor_private().visible,
        server_decorated: x11 && w.decorated && !w.is_client_decorated(),
        desktop_entry: app && !app.is_window_backed() ? app.get_id() : "",
      };
    }));
})()
"""


class GnomeShell(RealDesktop):
    name = "GNOME Shell"

    def eval(self, script):
        """Runs JavaScript in the shell; answers the value's text."""
        _, GLib = _gio()
        ok, result = call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                          GLib.Variant("(s)", (script,)), "(bs)").unpack()
        if not ok:
            raise TestFailure(f"GNOME Shell's Eval failed: {result}\n{script}")
        return result

    def eval_json(self, script):
        text = self.eval(script)
        # Eval answers JSON.stringify's string as a JSON string of its own.
        value = json.loads(text)
        return json.loads(value) if isinstance(value, str) else value

    def windows(self, pid=None):
        found = [DesktopWindow(**{k: v for k, v in record.items() if k != "wm_class"})
                 for record in self.eval_json(GNOME_WINDOWS_JS)]
        return [w for w in found if pid is None or w.pid == pid]

    def _window_js(self, window, action):
        return self.eval(f"""(() => {{
            const w = global.get_window_actors().map(a => a.meta_window)
                .find(w => String(w.get_id()) === {json.dumps(window.handle)});
            if (!w) throw new Error("no such window");
            {action};
            return true;
        }})()""")

    def close(self, window):
        self._window_js(window, "w.delete(global.get_current_time())")

    def activate(self, window):
        self._window_js(window, "imports.ui.main.activateWindow(w)")

    def minimize(self, window):
        self._window_js(window, "w.minimize()")

    def resize(self, window, width, height):
        self._window_js(window, f"w.move_resize_frame(true, w.get_frame_rect().x, w.get_frame_rect().y, "
                                f"{int(width)}, {int(height)})")

    def place(self, window, x, y, width, height):
        self._window_js(window, f"w.move_resize_frame(true, {int(x)}, {int(y)}, {int(width)}, {int(height)})")

    def set_maximized(self, window, maximized):
        flags = "imports.gi.Meta.MaximizeFlags.BOTH"
        self._window_js(window, f"w.{'maximize' if maximized else 'unmaximize'}({flags})")

    def drag(self, start, end, steps=12):
        """Presses the primary button at start, moves to end and releases
        (screen coordinates), through a virtual pointer of the compositor."""
        moves = [(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
                 for i in range(steps + 1)]
        # The test bed gave the shell this pointer when it started.
        pointer = "global._zelvoTestPointer"
        now = "imports.gi.GLib.get_monotonic_time()"
        self.eval(f"{pointer}.notify_absolute_motion({now}, {start[0]}, {start[1]}); true")
        time.sleep(0.2)
        self.eval(f"{pointer}.notify_button({now}, imports.gi.Clutter.BUTTON_PRIMARY, "
                  f"imports.gi.Clutter.ButtonState.PRESSED); true")
        for x, y in moves[1:]:
            time.sleep(0.04)
            self.eval(f"{pointer}.notify_absolute_motion({now}, {x}, {y}); true")
        time.sleep(0.2)
        self.eval(f"{pointer}.notify_button({now}, imports.gi.Clutter.BUTTON_PRIMARY, "
                  f"imports.gi.Clutter.ButtonState.RELEASED); true")

    def work_area(self):
        area = self.eval_json("""JSON.stringify((() => {
            const a = global.workspace_manager.get_active_workspace()
                .get_work_area_for_monitor(global.display.get_primary_monitor());
            return [a.x, a.y, a.width, a.height]; })())""")
        return tuple(area)

    def knows_entry(self, desktop_id=DESKTOP_ID):
        """Whether the shell's application list has the desktop entry."""
        return self.eval_json(f"""JSON.stringify(imports.gi.Shell.AppSystem.get_default()
            .lookup_app({json.dumps(desktop_id)}) !== null)""")

    def tray_shows(self, item):
        """Whether the AppIndicator extension has put the item in the top bar."""
        return self.eval_json(f"""JSON.stringify(Object.entries(imports.ui.main.panel.statusArea)
            .some(([key, indicator]) => key.startsWith("appindicator-") &&
                  indicator.visible && key.includes({json.dumps(item.bus_name)})))""")

    def notifications(self):
        records = self.eval_json("""JSON.stringify(imports.ui.main.messageTray.getSources().flatMap(s =>
            s.notifications.map((n, i) => ({
                app_name: s.title || "", summary: n.title || "", body: n.bannerBodyText || "",
                icon: (n.gicon || s.icon || null) ? String((n.gicon || s.icon).to_string()) : "",
                desktop_entry: s.app ? s.app.get_id() : "",
                handle: s.title + "#" + i,
            }))))""")
        return [Notification(**r) for r in records]

    def click_notification(self, notification):
        """Activates the notification as a click on its banner does."""
        self.eval(f"""(() => {{
            const [title, index] = {json.dumps(notification.handle)}.split("#");
            const source = imports.ui.main.messageTray.getSources().find(s => s.title === title);
            source.notifications[Number(index)].activate();
            return true; }})()""")

    def screenshot(self):
        _, GLib = _gio()
        path = Path(tempfile.mkdtemp(prefix="shot.", dir=os.environ.get("ZELVO_TEST_DIR"))) / "screen.png"
        ok, used = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                        "org.gnome.Shell.Screenshot", "Screenshot",
                        GLib.Variant("(bbs)", (False, False, str(path))), "(bs)", timeout_ms=30000).unpack()
        check(ok, "GNOME Shell took no screenshot")
        return _load_png(used)

    def set_dark(self, dark):
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "color-scheme",
                        "prefer-dark" if dark else "default"], check=True, timeout=20,
                       env=dict(os.environ, GSETTINGS_BACKEND="dconf"))

    def stop_tray_host(self):
        self.eval('imports.ui.main.extensionManager.disableExtension("ubuntu-appindicators@ubuntu.com")')

    def start_tray_host(self):
        self.eval('imports.ui.main.extensionManager.enableExtension("ubuntu-appindicators@ubuntu.com")')


def _load_png(path):
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    return desktop.Screenshot(GdkPixbuf.Pixbuf.new_from_file(str(path)))


# --- KDE Plasma (KWin on Wayland) ----------------------------------------------

KWIN_WINDOWS_JS = """
const reply = workspace.clientList().filter(c => c.normalWindow || c.dialog).map(c => {
  const g = c.frameGeometry;
  // KWin's title bar and borders make the frame larger than the surface
  // (noBorder is the user's choice only, false for every window here).
  const b = c.bufferGeometry || g;
  const area = workspace.clientArea(KWin.MaximizeArea, c);
  return {
    handle: String(c.internalId), title: c.caption || "",
    app_id: c.resourceClass || "", pid: c.pid,
    x: g.x, y: g.y, width: g.width, height: g.height,
    focused: workspace.activeClient === c,
    maximized: g.x === area.x && g.y === area.y && g.width === area.width && g.height === area.height,
    minimized: c.minimized, visible: !c.minimized && !c.hidden,
    server_decorated: g.height > b.height || g.width > b.width,
    desktop_entry: c.desktopFileName || "",
  };
});
"""


class Plasma(RealDesktop):
    """KWin's scripting: a script loaded over D-Bus sends its answer back over
    D-Bus to a small object this process exports for the call."""

    name = "KDE Plasma"
    # KWin's virtual backend takes input only from a fake-input Wayland client.
    has_pointer = False

    def _run_script(self, body, answer=True, timeout=15):
        Gio, GLib = _gio()
        bus = _bus()
        replies = []
        node = Gio.DBusNodeInfo.new_for_xml(
            "<node><interface name='org.zelvo.TestBed.Reply'>"
            "<method name='Answer'><arg type='s' direction='in'/></method></interface></node>")

        def on_call(connection, sender, path, interface, method, params, invocation):
            replies.append(params.unpack()[0])
            invocation.return_value(None)
        path = "/org/zelvo/TestBed/Reply" + uuid.uuid4().hex
        registration = bus.register_object(path, node.interfaces[0], on_call, None, None)
        name = "org.zelvo.TestBed.Script" + uuid.uuid4().hex[:12]
        plugin = name.rsplit(".", 1)[1]
        script = Path(tempfile.mkdtemp(prefix="kwin-script.", dir=os.environ.get("ZELVO_TEST_DIR"))) / "main.js"
        tail = (f'callDBus({json.dumps(bus.get_unique_name())}, {json.dumps(path)}, '
                f'"org.zelvo.TestBed.Reply", "Answer", JSON.stringify(reply));') if answer else ""
        script.write_text(body + "\n" + tail + "\n", encoding="utf-8")
        try:
            (script_id,) = call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                                GLib.Variant("(ss)", (str(script), plugin)), "(i)").unpack()
            check(script_id >= 0, f"KWin refused the script {script}")
            # start() runs the scripts loaded and not yet running: this one.
            call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")
            if not answer:
                return None
            context = GLib.MainContext.default()
            deadline = time.monotonic() + timeout
            while not replies and time.monotonic() < deadline:
                context.iteration(False)
                time.sleep(0.01)
            check(replies, f"KWin's script gave no answer in {timeout} s")
            return json.loads(replies[0])
        finally:
            try:
                call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                     GLib.Variant("(s)", (plugin,)), "(b)")
            except Exception:
                pass
            bus.unregister_object(registration)

    def windows(self, pid=None):
        found = [DesktopWindow(**r) for r in self._run_script(KWIN_WINDOWS_JS)]
        return [w for w in found if pid is None or w.pid == pid]

    def _window_script(self, window, action):
        self._run_script(f"""
            const c = workspace.clientList().find(c => String(c.internalId) === {json.dumps(window.handle)});
            let reply = false;
            if (c) {{ {action}; reply = true; }}
        """)

    def close(self, window):
        self._window_script(window, "c.closeWindow()")

    def activate(self, window):
        self._window_script(window, "workspace.activeClient = c")

    def minimize(self, window):
        self._window_script(window, "c.minimized = true")

    def resize(self, window, width, height):
        self._window_script(window, f"c.frameGeometry = {{x: c.frameGeometry.x, y: c.frameGeometry.y, "
                                    f"width: {int(width)}, height: {int(height)}}}")

    def place(self, window, x, y, width, height):
        self._window_script(window, f"c.frameGeometry = {{x: {int(x)}, y: {int(y)}, "
                                    f"width: {int(width)}, height: {int(height)}}}")

    def set_maximized(self, window, maximized):
        flag = "true" if maximized else "false"
        self._window_script(window, f"c.setMaximize({flag}, {flag})")

    def work_area(self):
        area = self._run_script("""
            const a = workspace.clientArea(KWin.PlacementArea, workspace.activeScreen, workspace.currentDesktop);
            const reply = [a.x, a.y, a.width, a.height];""")
        return tuple(area)

    def notifications(self):
        """Plasma keeps no list a peer can read: its popups are windows of
        plasmashell's, which KWin lists."""
        shown = self._run_script("""
            const reply = workspace.clientList().filter(c => c.notification || c.criticalNotification)
                .map(c => ({caption: c.caption || "", id: String(c.internalId)}));""")
        return [Notification("", n["caption"], "", "", "", n["id"]) for n in shown]

    def screenshot(self):
        Gio, GLib = _gio()
        read_end, write_end = os.pipe()
        fds = Gio.UnixFDList.new()
        index = fds.append(write_end)
        os.close(write_end)
        try:
            reply = call("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                         "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, index)), "(a{sv})",
                         timeout_ms=30000, fd_list=fds)
            (meta,) = reply.unpack()
            # The list keeps a copy of the write end: without closing it the
            # pipe never ends.
            for fd in fds.steal_fds():
                os.close(fd)
            data = bytearray()
            while True:
                chunk = os.read(read_end, 1 << 20)
                if not chunk:
                    break
                data += chunk
        finally:
            os.close(read_end)
        return _screenshot_from_qimage(bytes(data), meta)

    def set_dark(self, dark):
        subprocess.run(["plasma-apply-colorscheme", "BreezeDark" if dark else "BreezeLight"],
                       check=True, capture_output=True, timeout=30)

    def stop_tray_host(self):
        pid = bus_pid("org.kde.plasmashell")
        os.kill(pid, 15)
        wait_until(lambda: not desktop.bus_name_has_owner("org.kde.plasmashell"), 15,
                   what="plasmashell to leave")


def _screenshot_from_qimage(data, meta):
    """KWin writes the raw pixels of a QImage (32-bit, B G R A in memory)."""
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, GLib
    width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
    check(len(data) >= stride * height, f"KWin's screenshot is short: {len(data)} bytes for {meta}")
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        out = rgb[y * width * 3:(y + 1) * width * 3]
        out[0::3] = row[2::4]
        out[1::3] = row[1::4]
        out[2::3] = row[0::4]
        rgb[y * width * 3:(y + 1) * width * 3] = out
    pixbuf = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(rgb)), GdkPixbuf.Colorspace.RGB, False, 8,
                                             width, height, width * 3)
    return desktop.Screenshot(pixbuf)


# --- Xfce (xfwm4 on X11) -----------------------------------------------------------

class Xfce(RealDesktop):
    name = "Xfce"

    def _x_windows(self):
        return desktop.top_level_windows()

    def windows(self, pid=None):
        import desktop_integration_support as support
        active = support.active_window_id()
        found = []
        for w in self._x_windows():
            if pid is not None and w.pid != pid:
                continue
            wm_class = w.property("WM_CLASS") or ""
            # WM_CLASS(STRING) = "instance", "Class"
            app_id = wm_class.split("=", 1)[1].split(",")[-1].strip().strip('"') if "=" in wm_class else ""
            state = w.net_wm_state()
            left, right, top, bottom = w.frame_extents() or (0, 0, 0, 0)
            g = w.geometry()
            hints = w.motif_hints()
            found.append(DesktopWindow(
                handle=w.hex_id, title=w.title, app_id=app_id, pid=w.pid,
                x=g.x - left, y=g.y - top, width=g.width + left + right, height=g.height + top + bottom,
                focused=active == w.id,
                maximized={"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= state,
                minimized="_NET_WM_STATE_HIDDEN" in state,
                visible=w.map_state() == "IsViewable",
                server_decorated=(top > 0) and not (hints and hints.undecorated),
                desktop_entry=""))
        return found

    def _x_window(self, window):
        return desktop.Window(int(window.handle, 16), window.pid, window.title)

    def close(self, window):
        subprocess.run(["wmctrl", "-i", "-c", window.handle], check=True, timeout=20)

    def activate(self, window):
        subprocess.run(["wmctrl", "-i", "-a", window.handle], check=True, timeout=20)

    def minimize(self, window):
        subprocess.run(["xdotool", "windowminimize", str(int(window.handle, 16))], check=True, timeout=20)

    def resize(self, window, width, height):
        # wmctrl takes the client size; the caller speaks of the frame.
        left, right, top, bottom = self._x_window(window).frame_extents() or (0, 0, 0, 0)
        subprocess.run(["wmctrl", "-i", "-r", window.handle, "-e",
                        f"0,-1,-1,{int(width) - left - right},{int(height) - top - bottom}"],
                       check=True, timeout=20)

    def place(self, window, x, y, width, height):
        left, right, top, bottom = self._x_window(window).frame_extents() or (0, 0, 0, 0)
        subprocess.run(["wmctrl", "-i", "-r", window.handle, "-e",
                        f"0,{int(x)},{int(y)},{int(width) - left - right},{int(height) - top - bottom}"],
                       check=True, timeout=20)

    def set_maximized(self, window, maximized):
        action = "add" if maximized else "remove"
        subprocess.run(["wmctrl", "-i", "-r", window.handle, "-b", f"{action},maximized_vert,maximized_horz"],
                       check=True, timeout=20)

    def drag(self, start, end, steps=12):
        subprocess.run(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1])], check=True, timeout=20)
        subprocess.run(["xdotool", "mousedown", "1"], check=True, timeout=20)
        for i in range(1, steps + 1):
            time.sleep(0.04)
            subprocess.run(["xdotool", "mousemove", str(start[0] + (end[0] - start[0]) * i // steps),
                            str(start[1] + (end[1] - start[1]) * i // steps)], check=True, timeout=20)
        time.sleep(0.2)
        subprocess.run(["xdotool", "mouseup", "1"], check=True, timeout=20)

    def work_area(self):
        text = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True, text=True,
                              timeout=20).stdout
        values = [int(v) for v in text.split("=", 1)[1].split(",")[:4]]
        return tuple(values)

    def notifications(self):
        """dunst's history: the notifications it showed and that have closed."""
        result = subprocess.run(["dunstctl", "history"], capture_output=True, text=True, timeout=20)
        check(result.returncode == 0, f"dunstctl history failed: {result.stderr}")
        entries = json.loads(result.stdout)["data"][0]
        field = lambda e, k: (e.get(k) or {}).get("data", "")
        return [Notification(field(e, "appname"), field(e, "summary"), field(e, "body"),
                             field(e, "icon_path"), "", str(field(e, "id"))) for e in entries]

    def displayed_notifications(self):
        result = subprocess.run(["dunstctl", "count", "displayed"], capture_output=True, text=True, timeout=20)
        return int(result.stdout.strip() or 0)

    def click_notification(self, notification=None):
        """Runs the default action of the newest notification on screen, as a
        middle click does (dunst's left click only closes it)."""
        subprocess.run(["dunstctl", "action", "0"], check=True, timeout=20)

    def screenshot(self):
        width, height = desktop.screen_size()
        return desktop.Screenshot.of_screen(0, 0, width, height)

    def set_dark(self, dark):
        # xdg-desktop-portal-gtk, the portal here, reads GNOME's key.
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "color-scheme",
                        "prefer-dark" if dark else "default"], check=True, timeout=20,
                       env=dict(os.environ, GSETTINGS_BACKEND="dconf"))

    def stop_tray_host(self):
        subprocess.run(["xfce4-panel", "--quit"], check=True, timeout=20)
        wait_until(lambda: not desktop.bus_name_has_owner("org.kde.StatusNotifierWatcher"), 15,
                   what="the panel's tray to leave")


# --- What a user does with the window ---------------------------------------------

def near(size, wanted, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(size, wanted))


def resize_as_user(shell, app, size):
    """Restores the window where the desktop maximized it, then resizes it
    through the desktop to `size` (the frame); answers the window."""
    window = shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
    if window.maximized:
        shell.set_maximized(window, False)
        window = shell.window_state(app, "Zelvo", lambda w: not w.maximized, what="the window restored")
    shell.resize(window, *size)
    return shell.window_state(app, "Zelvo", lambda w: near(w.size, size) and not w.maximized,
                              what=f"the window at {size[0]} x {size[1]}")


# --- The application, installed for the desktop ------------------------------------

def install_desktop_entry(binary):
    """Puts the packaged desktop entry and icon where the desktop's shell looks
    (the test bed's own data folder, which every App run shares), launching
    the binary under test; answers the entry's path."""
    import desktop_integration_support as support
    data_home = Path(os.environ["XDG_DATA_HOME"])
    applications = data_home / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    entry = applications / DESKTOP_ID
    entry.write_text(support.desktop_entry_text(binary), encoding="utf-8")
    subprocess.run(["update-desktop-database", str(applications)], capture_output=True, timeout=30)
    icons = data_home / "icons" / "hicolor" / "128x128" / "apps"
    icons.mkdir(parents=True, exist_ok=True)
    (icons / f"{APP_ID}.png").write_bytes((REPO_DIR / "icons" / "128x128.png").read_bytes())
    shell = connect()
    if isinstance(shell, GnomeShell):
        # The shell reads application folders again a moment after they change.
        wait_until(shell.knows_entry, 15, what="GNOME Shell to list the desktop entry")
    return entry


class LauncherWindow:
    """tests/support/launcher_window.py: another application's window that holds
    the focus and launches commands with the display's launch context."""

    TITLE = "Lançador (teste)"

    def __init__(self, shell):
        self.shell = shell
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", str(REPO_DIR / "tests" / "support" /
                                                                 "launcher_window.py"), self.TITLE],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, env=dict(os.environ, NO_AT_BRIDGE="1"))
        self._expect("shown", 30)
        self.focus()
        return self

    def __exit__(self, *exc):
        desktop.stop_process(self.process)
        return False

    def _expect(self, prefix, timeout):
        import select
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.5)
            if ready:
                line = self.process.stdout.readline()
                if not line:
                    break
                if line.startswith(prefix):
                    return line.strip()
            if self.process.poll() is not None:
                break
        raise TestFailure(f"the launcher window did not say {prefix!r}: {self.process.stderr.read()[-2000:]}"
                          if self.process.poll() is not None else
                          f"the launcher window did not say {prefix!r} in {timeout} s")

    def focus(self):
        """Gives the launcher the focus through the desktop, as a click on it
        would (a desktop may keep a new window from taking it)."""
        window = wait_until(lambda: [w for w in self.shell.windows(self.process.pid) if w.title == self.TITLE],
                            15, what="the launcher window")[0]
        self.process.stdin.write("focus\n")
        self.process.stdin.flush()
        self.shell.activate(window)
        try:
            self._expect("ready", 15)
        except TestFailure as failure:
            raise TestFailure(f"{failure}; {self.shell.name} lists {self.shell.windows()}") from None

    def launch(self, command_line):
        """Launches a command line as the launcher's user would; answers its PID."""
        self.process.stdin.write(command_line + "\n")
        self.process.stdin.flush()
        answer = self._expect(("launched", "failed"), 30)
        check(answer.startswith("launched"), f"the launcher could not launch {command_line!r}: {answer}")
        return int(answer.split()[1])


def pin_to_plank(entry):
    """Pins a desktop entry to plank's dock, as dragging it there does;
    answers whether it was not pinned before."""
    launchers = Path(os.environ["XDG_CONFIG_HOME"]) / "plank" / "dock1" / "launchers"
    launchers.mkdir(parents=True, exist_ok=True)
    item = f"{Path(entry).stem}.dockitem"
    (launchers / item).write_text(f"[PlankDockItemPreferences]\nLauncher={Path(entry).as_uri()}\n",
                                  encoding="utf-8")
    schema = "net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/dock1/"
    env = dict(os.environ, GSETTINGS_BACKEND="dconf")
    items = subprocess.run(["gsettings", "get", schema, "dock-items"], capture_output=True, text=True,
                           timeout=20, env=env).stdout.strip()
    listed = [] if items in ("", "@as []") else json.loads(items.replace("'", '"'))
    if item in listed:
        return False
    subprocess.run(["gsettings", "set", schema, "dock-items", json.dumps(listed + [item])],
                   check=True, timeout=20, env=env)
    return True
