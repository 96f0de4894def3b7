"""A window of another application that takes the focus and launches commands,
as a user's launcher (a dock, a file manager, a terminal) does.

Usage: launcher_window.py TITLE

It shows a plain GTK window titled TITLE and prints "shown" once the window
is mapped. "focus" (a line on standard input) makes it wait for the focus,
which the test gives it through the desktop; it prints "ready" once it has
it. Each other line read from standard input is a command line to
launch through GIO with the display's launch context, so the launched
process gets what a launcher gives on this display: an activation token
(XDG_ACTIVATION_TOKEN) on Wayland, a startup id (DESKTOP_STARTUP_ID) on X11.
After each launch it prints "launched <pid>". End of input quits.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

title = sys.argv[1] if len(sys.argv) > 1 else "Lançador (teste)"
window = Gtk.Window(title=title)
window.set_default_size(640, 400)
window.add(Gtk.Label(label=title))
waiting_for_focus = [False]


def say(text):
    print(text, flush=True)


def on_focus(widget, _param):
    if widget.is_active() and waiting_for_focus[0]:
        waiting_for_focus[0] = False
        say("ready")


def launch(command_line):
    info = Gio.AppInfo.create_from_commandline(command_line, None,
                                               Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
    context = Gdk.Display.get_default().get_app_launch_context()
    context.set_timestamp(Gtk.get_current_event_time())
    pids = []
    context.connect("launched", lambda _c, _info, data: pids.append(data.lookup_value("pid", None)))
    try:
        info.launch([], context)
    except GLib.Error as error:
        say(f"failed {error.message}")
        return
    pid = pids[0].unpack() if pids and pids[0] is not None else 0
    say(f"launched {pid}")


def on_input(channel, condition):
    if condition & (GLib.IO_HUP | GLib.IO_ERR):
        Gtk.main_quit()
        return False
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    line = line.strip()
    if line == "focus":
        waiting_for_focus[0] = True
        window.present_with_time(Gtk.get_current_event_time())
        if window.is_active():
            waiting_for_focus[0] = False
            say("ready")
    elif line:
        launch(line)
    return True


window.connect("notify::is-active", on_focus)
window.connect("destroy", Gtk.main_quit)
shown = []


def on_map(*_):
    if not shown:
        shown.append(True)
        say("shown")


window.connect("map-event", on_map)
channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_input)
window.show_all()
window.present()
Gtk.main()
