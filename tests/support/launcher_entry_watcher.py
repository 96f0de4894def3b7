#!/usr/bin/python3
"""Records com.canonical.Unity.LauncherEntry Update signals on the session bus.

Appends one JSON line per signal (sender, path, app_uri and the properties)
to the log file. Owns the bus name given with --name once its subscription is
in place, so a test knows when no signal can be missed any more.
"""

import argparse
import json
import signal

from gi.repository import Gio, GLib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log_file")
    parser.add_argument("--name", default="test.LauncherEntryWatcher")
    options = parser.parse_args()

    loop = GLib.MainLoop()

    def on_update(connection, sender, path, interface, member, params):
        app_uri, properties = params.unpack()
        with open(options.log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": path, "app_uri": app_uri, "properties": properties}) + "\n")

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE, on_update)
    Gio.bus_own_name_on_connection(bus, options.name, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *a: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
