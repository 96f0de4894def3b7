#!/usr/bin/python3
"""A stand-in for a running copy of an application on the session bus.

Owns the application id given on the command line and exports, at the
object path GApplication uses for it, the org.freedesktop.Application
interface. Each Activate and Open call is appended to the log file as one
JSON line: the method, the URIs (Open) and the platform data, with the byte
string "cwd" decoded.
"""

import argparse
import json
import signal

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg type="a{sv}" direction="in"/></method>
    <method name="Open">
      <arg type="as" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" direction="in"/><arg type="av" direction="in"/><arg type="a{sv}" direction="in"/>
    </method>
  </interface>
</node>
"""


def plain(platform_data):
    data = {}
    for key, value in platform_data.items():
        if isinstance(value, (bytes, bytearray)):
            value = bytes(value).rstrip(b"\0").decode(errors="replace")
        elif isinstance(value, list) and all(isinstance(v, int) for v in value):
            value = bytes(value).rstrip(b"\0").decode(errors="replace")
        data[key] = value
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log_file")
    parser.add_argument("application_id")
    options = parser.parse_args()

    loop = GLib.MainLoop()
    path = "/" + options.application_id.replace(".", "/").replace("-", "_")

    def on_call(connection, sender, object_path, interface, method, params, invocation):
        if method == "Activate":
            record = {"method": method, "platform_data": plain(params.unpack()[0])}
        elif method == "Open":
            uris, platform_data = params.unpack()
            record = {"method": method, "uris": uris, "platform_data": plain(platform_data)}
        else:
            record = {"method": method}
        with open(options.log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps(record) + "\n")
        invocation.return_value(None)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object(path, info, on_call, None, None)
    Gio.bus_own_name_on_connection(bus, options.application_id, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *a: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
