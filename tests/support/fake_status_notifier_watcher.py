#!/usr/bin/python3
"""A stand-in for the panel's org.kde.StatusNotifierWatcher on the session bus.

For every item that registers, reads the item's properties and its menu
(com.canonical.dbusmenu GetLayout) and appends one JSON line to the log file.
With --click LABEL it then sends Event(id, "clicked", ...) to the menu entry
whose label is LABEL, as a panel does when the user picks that entry.
With --no-host it is a watcher that no host has registered with
(IsStatusNotifierHostRegistered is false) until it gets SIGUSR1, which
registers one and announces it with StatusNotifierHostRegistered, as
watchers do.
"""

import argparse
import json
import signal
import time

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def menu_entries(layout):
    """Flattens a dbusmenu layout (id, properties, children) into a list."""
    entries = []
    for child in layout[2]:
        item_id, properties, _ = child
        entries.append({"id": item_id, "label": properties.get("label", ""),
                        "enabled": properties.get("enabled", True),
                        "visible": properties.get("visible", True),
                        "type": properties.get("type", "standard")})
        entries.extend(menu_entries(child))
    return entries


def call(bus, name, path, interface, method, args, reply_type):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply_type),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log_file")
    parser.add_argument("--click")
    parser.add_argument("--no-host", action="store_true")
    options = parser.parse_args()
    host = {"registered": not options.no_host}

    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    items = []

    def inspect(bus_name, path, service):
        (properties,) = call(bus, bus_name, path, "org.freedesktop.DBus.Properties", "GetAll",
                             GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})")
        menu_path = properties.get("Menu", "/")
        entries = []
        # The item may export its menu a moment after it registers.
        for _ in range(50):
            _, layout = call(bus, bus_name, menu_path, "com.canonical.dbusmenu", "GetLayout",
                             GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
            entries = menu_entries(layout)
            if entries:
                break
            time.sleep(0.1)
        record = {"service": service, "bus_name": bus_name, "path": path,
                  "id": properties.get("Id"), "title": properties.get("Title"),
                  "status": properties.get("Status"), "icon_name": properties.get("IconName"),
                  "icon_theme_path": properties.get("IconThemePath"), "menu": entries}
        with open(options.log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps(record) + "\n")
        if options.click:
            for entry in entries:
                if entry["label"] == options.click:
                    call(bus, bus_name, menu_path, "com.canonical.dbusmenu", "Event",
                         GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("i", 0), 0)), "()")
        return False

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            if service.startswith("/"):
                bus_name, item_path = sender, service
            else:
                bus_name, item_path = service, "/StatusNotifierItem"
            items.append(bus_name + item_path)
            invocation.return_value(None)
            connection.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                   "StatusNotifierItemRegistered", GLib.Variant("(s)", (bus_name + item_path,)))
            GLib.idle_add(inspect, bus_name, item_path, service)
        else:
            invocation.return_value(None)

    def on_get_property(connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", host["registered"])
        return GLib.Variant("i", 0)

    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, on_call, on_get_property, None)
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *a: loop.quit())
    def register_host():
        host["registered"] = True
        bus.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                        "StatusNotifierHostRegistered", None)
        return GLib.SOURCE_CONTINUE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, register_host)
    loop.run()


if __name__ == "__main__":
    main()
