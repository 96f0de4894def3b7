#!/usr/bin/python3
"""A stand-in for the desktop's file manager on the session bus.

Owns org.freedesktop.FileManager1 and appends one JSON line per call of its
methods (ShowItems, ShowFolders, ShowItemProperties) to the log file:
{"method": ..., "uris": [...], "startup_id": ...}.
"""

import json
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
  </interface>
</node>
"""


def main():
    log_file = sys.argv[1]
    loop = GLib.MainLoop()

    def on_call(connection, sender, path, interface, method, params, invocation):
        uris, startup_id = params.unpack()
        with open(log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps({"method": method, "uris": list(uris), "startup_id": startup_id}) + "\n")
        invocation.return_value(None)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object("/org/freedesktop/FileManager1", info, on_call, None, None)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.FileManager1",
                                   Gio.BusNameOwnerFlags.NONE, None, lambda *a: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
