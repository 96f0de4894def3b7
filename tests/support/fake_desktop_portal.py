#!/usr/bin/python3
"""A stand-in for the desktop portal's Settings interface on the session bus.

Owns org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Settings
ReadOne / Read / ReadAll for org.freedesktop.appearance color-scheme (and
nothing else). A test changes the value with the control method
SetColorScheme(u) of the interface br.com.zelvo.test.FakePortal on the same
object: the portal then emits SettingChanged as a real one does, whatever the
value, so a test can send values that the application must not know.
With --no-read-one the portal is an old one that has Read only; with
--no-settings it is one with no Settings backend, which refuses ReadOne and
Read alike as unknown methods. With --flood it announces the setting as
changed a thousand times a second, as a faulty or hostile portal might. The
control method SettingsCalls() answers how many Settings calls the portal has
received.
"""

import argparse
import signal

from gi.repository import Gio, GLib

INTERFACES = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="br.com.zelvo.test.FakePortal">
    <method name="SetColorScheme"><arg type="u" direction="in"/></method>
    <method name="SettingsCalls"><arg type="u" direction="out"/></method>
  </interface>
</node>
"""

PATH = "/org/freedesktop/portal/desktop"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--color-scheme", type=int, default=0)
    parser.add_argument("--no-read-one", action="store_true")
    parser.add_argument("--no-settings", action="store_true")
    parser.add_argument("--flood", action="store_true")
    options = parser.parse_args()

    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    state = {"value": options.color_scheme, "calls": 0}

    def not_found(invocation):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "SetColorScheme":
            (state["value"],) = params.unpack()
            invocation.return_value(None)
            connection.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                                   GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", state["value"]))))
            return
        if method == "SettingsCalls":
            invocation.return_value(GLib.Variant("(u)", (state["calls"],)))
            return
        state["calls"] += 1
        if options.no_settings:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod",
                                         f"No such interface org.freedesktop.portal.Settings ({method})")
            return
        if method == "ReadAll":
            invocation.return_value(GLib.Variant("(a{sa{sv}})",
                                                 ({NAMESPACE: {KEY: GLib.Variant("u", state["value"])}},)))
            return
        if method == "ReadOne" and options.no_read_one:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", "No such method ReadOne")
            return
        namespace, key = params.unpack()
        if (namespace, key) != (NAMESPACE, KEY):
            not_found(invocation)
            return
        value = GLib.Variant("u", state["value"])
        if method == "Read":
            # The old method wraps the value in one variant more.
            value = GLib.Variant("v", value)
        invocation.return_value(GLib.Variant("(v)", (value,)))

    def on_get_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 1 if options.no_read_one else 2)

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
    for info in node.interfaces:
        bus.register_object(PATH, info, on_call, on_get_property, None)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *a: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    if options.flood:
        def announce():
            bus.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                            GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", state["value"]))))
            return True
        GLib.timeout_add(1, announce)
    loop.run()


if __name__ == "__main__":
    main()
