#!/usr/bin/python3
"""A desktop peer on the session bus that answers and signals in malformed
ways, to check that the application reads nothing from a peer before
checking its type.

usage: malformed_peer.py ROLE MODE LOG [--good-replies] [--app-id ID] [--entry NAME PATH]

ROLE is the peer it stands in for:
  portal          org.freedesktop.portal.Desktop: Settings ReadOne/Read, SettingChanged
  watcher         org.kde.StatusNotifierWatcher: Properties Get, item registration,
                  PropertiesChanged and StatusNotifierHostRegistered
  notifications   org.freedesktop.Notifications: GetCapabilities, Notify,
                  ActionInvoked and NotificationClosed
  file-manager    org.freedesktop.FileManager1: ShowItems
  running-copy    the application's own id (--app-id): org.freedesktop.Application
  dock            a dock that calls the LauncherEntry Query method of the entry at
                  --entry NAME PATH, as a dock that starts does
MODE is how it behaves:
  good      as a well-behaved peer does
  empty     replies and signals with an empty body
  wrong     replies and signals whose values are of other types
  huge      replies and signals with arrays of a million and more elements
  nested    values wrapped in sixty variants
  vanish    leaves the bus in the middle of the first call, without answering
With --good-replies only the signals are malformed: the answers are those of
a well-behaved peer, so that what the signals refer to exists.

Every call and every batch of signals is logged to LOG as one JSON line, so a
test can wait for them. Signals go out a moment after the name is owned, and
for the notification daemon after each answer to Notify.
"""

import argparse
import json
import os
import sys

from gi.repository import Gio, GLib

MILLION = 1_000_000
NESTING = 60

log_file = None


def log(record):
    with open(log_file, "a", encoding="utf-8") as out:
        out.write(json.dumps(record) + "\n")


def fixed_array(element, count):
    """A million-element array of a fixed-size type, made without a Python
    list of variants."""
    size = {"b": 1, "y": 1, "u": 4, "i": 4}[element]
    data = (b"\x01" + b"\x00" * (size - 1)) * count
    return GLib.Variant.new_from_bytes(GLib.VariantType.new("a" + element), GLib.Bytes.new(data), True)


def strings(text, count):
    return GLib.Variant.new_strv([text] * count)


def tuple_of(*values):
    return GLib.Variant.new_tuple(*values)


def nested(value, depth=NESTING):
    for _ in range(depth):
        value = GLib.Variant("v", value)
    return value


# --- What each role answers, by mode ------------------------------------------------

def portal_reply(method, mode):
    dark = GLib.Variant("u", 1)
    return {
        "good": lambda: ("v", GLib.Variant("v", dark) if method == "Read" else dark),
        "empty": lambda: ("", None),
        "wrong": lambda: ("s", "prefer-dark") if method == "ReadOne" else ("v", GLib.Variant("s", "prefer-dark")),
        "huge": lambda: ("v", fixed_array("u", MILLION)),
        "nested": lambda: ("v", nested(dark)),
    }[mode]()


def watcher_reply(method, mode):
    if method != "Get":
        return {"good": lambda: ("", None), "empty": lambda: ("", None), "wrong": lambda: ("s", "nao"),
                "huge": lambda: ("as", strings("item", MILLION)), "nested": lambda: ("v", nested(GLib.Variant("b", True)))}[mode]()
    return {
        "good": lambda: ("v", GLib.Variant("b", True)),
        "empty": lambda: ("", None),
        "wrong": lambda: ("v", GLib.Variant("s", "true")),
        "huge": lambda: ("v", fixed_array("b", MILLION)),
        "nested": lambda: ("v", nested(GLib.Variant("b", True))),
    }[mode]()


def notifications_reply(method, mode):
    if method == "GetCapabilities":
        return {"good": lambda: ("as", ["body", "actions"]), "empty": lambda: ("", None), "wrong": lambda: ("a{sv}", {}),
                "huge": lambda: ("as", strings("body-markup", MILLION)), "nested": lambda: ("v", nested(GLib.Variant("as", [])))}[mode]()
    return {"good": lambda: ("u", 7), "empty": lambda: ("", None), "wrong": lambda: ("s", "7"),
            "huge": lambda: ("au", fixed_array("u", MILLION)), "nested": lambda: ("v", nested(GLib.Variant("u", 7)))}[mode]()


def file_manager_reply(method, mode):
    return {"good": lambda: ("", None), "empty": lambda: ("", None), "wrong": lambda: ("s", "feito"),
            "huge": lambda: ("as", strings("file:///x", MILLION)), "nested": lambda: ("v", nested(GLib.Variant("s", "x")))}[mode]()


def running_copy_reply(method, mode):
    return {"good": lambda: ("", None), "empty": lambda: ("", None), "wrong": lambda: ("s", "outro programa"),
            "huge": lambda: ("as", strings("x", MILLION)), "nested": lambda: ("v", nested(GLib.Variant("s", "x")))}[mode]()


# --- What each role signals, by mode ------------------------------------------------

def portal_signals(mode):
    interface = "org.freedesktop.portal.Settings"
    appearance = "org.freedesktop.appearance"
    return [(interface, "SettingChanged", {
        "good": lambda: GLib.Variant("(ssv)", (appearance, "color-scheme", GLib.Variant("u", 1))),
        "empty": lambda: None,
        "wrong": lambda: GLib.Variant("(si)", (appearance, 5)),
        "huge": lambda: tuple_of(GLib.Variant("s", appearance), GLib.Variant("s", "color-scheme"),
                                 GLib.Variant("v", fixed_array("u", MILLION))),
        "nested": lambda: GLib.Variant("(ssv)", (appearance, "color-scheme", nested(GLib.Variant("u", 1)))),
    }[mode]())]


def watcher_signals(mode):
    watcher = "org.kde.StatusNotifierWatcher"
    properties = "org.freedesktop.DBus.Properties"
    changed = {
        "good": lambda: GLib.Variant("(sa{sv}as)", (watcher, {"IsStatusNotifierHostRegistered": GLib.Variant("b", True)},
                                            [])),
        "empty": lambda: None,
        "wrong": lambda: GLib.Variant("(si)", (watcher, 1)),
        "huge": lambda: tuple_of(GLib.Variant("s", watcher), GLib.Variant("a{sv}", {}),
                                 strings("IsStatusNotifierHostRegistered", MILLION)),
        "nested": lambda: GLib.Variant("(sv)", (watcher, nested(GLib.Variant("b", True)))),
    }[mode]()
    registered = None if mode in ("good", "empty") else GLib.Variant("(s)", ("x" * 1000,))
    return [(properties, "PropertiesChanged", changed), (watcher, "StatusNotifierHostRegistered", registered)]


def notifications_signals(mode):
    interface = "org.freedesktop.Notifications"
    return {
        "good": lambda: [(interface, "ActionInvoked", GLib.Variant("(us)", (7, "default"))),
                 (interface, "NotificationClosed", GLib.Variant("(uu)", (7, 2)))],
        "empty": lambda: [(interface, "ActionInvoked", None), (interface, "NotificationClosed", None)],
        "wrong": lambda: [(interface, "ActionInvoked", GLib.Variant("(ss)", ("7", "default"))),
                  (interface, "ActionInvoked", GLib.Variant("(su)", ("default", 7))),
                  (interface, "NotificationClosed", GLib.Variant("(ss)", ("7", "2")))],
        "huge": lambda: [(interface, "ActionInvoked", GLib.Variant("(us)", (7, "d" * (8 * MILLION)))),
                 (interface, "ActionInvoked", tuple_of(GLib.Variant("u", 7), strings("default", MILLION)))],
        "nested": lambda: [(interface, "ActionInvoked", GLib.Variant("(uv)", (7, nested(GLib.Variant("s", "default")))))],
    }[mode]()


ROLES = {
    # role: (bus name, object path, interface, methods {name: in signature}, replies, signals)
    "portal": ("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
               "org.freedesktop.portal.Settings", {"ReadOne": "ss", "Read": "ss"}, portal_reply, portal_signals),
    "watcher": ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", None,
                {"org.freedesktop.DBus.Properties.Get": "ss",
                 "org.kde.StatusNotifierWatcher.RegisterStatusNotifierItem": "s",
                 "org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost": "s"},
                watcher_reply, watcher_signals),
    "notifications": ("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                      "org.freedesktop.Notifications",
                      {"GetCapabilities": "", "Notify": "susssasa{sv}i", "CloseNotification": "u",
                       "GetServerInformation": ""},
                      notifications_reply, None),
    "file-manager": ("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                     "org.freedesktop.FileManager1", {"ShowItems": "ass", "ShowFolders": "ass"},
                     file_manager_reply, None),
}


def introspection(interface, methods, out_signatures):
    """Interface data in which each method answers what this mode sends, so
    that GDBus lets the fake send it."""
    xml = [f'<node><interface name="{interface}">']
    for method, in_signature in methods.items():
        xml.append(f'<method name="{method}">')
        for arg in split_types(in_signature):
            xml.append(f'<arg type="{arg}" direction="in"/>')
        out = out_signatures.get(method, "")
        if out:
            xml.append(f'<arg type="{out}" direction="out"/>')
        xml.append("</method>")
    xml.append("</interface></node>")
    return Gio.DBusNodeInfo.new_for_xml("".join(xml)).interfaces[0]


def split_types(signature):
    """The complete types of a D-Bus signature: "sa{sv}as" -> s, a{sv}, as."""
    types, start, depth = [], 0, 0
    for i, char in enumerate(signature):
        if char in "({":
            depth += 1
        elif char in ")}":
            depth -= 1
        if depth == 0 and char != "a":
            types.append(signature[start:i + 1])
            start = i + 1
    return types


def serve(bus, role, mode, good_replies=False):
    name, path, interface, methods, reply_for, signals_for = ROLES[role]
    loop = GLib.MainLoop()
    # Methods named with their interface belong to several interfaces.
    by_interface = {}
    for method, signature in methods.items():
        iface, _, member = method.rpartition(".") if interface is None else (interface, "", method)
        by_interface.setdefault(iface, {})[member] = signature

    def emit(signals):
        for iface, member, parameters in signals:
            bus.emit_signal(None, path, iface, member, parameters)
        bus.flush_sync(None)
        log({"signals": [member for _, member, _ in signals], "mode": mode})

    def on_call(connection, sender, object_path, iface, method, parameters, invocation):
        log({"method": method, "interface": iface, "mode": mode})
        if mode == "vanish":
            # Mid-call: the caller is left waiting for an answer that never comes.
            os._exit(0)
        invocation.return_value(replies[method][1])
        if role == "notifications" and method == "Notify":
            GLib.timeout_add(100, lambda: emit(notifications_signals(mode)) and False)

    # Each answer is made once: a million-element array takes a while.
    replies = {}
    for iface, members in by_interface.items():
        for member in members:
            reply_mode = "good" if good_replies else mode
            signature, value = reply_for(member, reply_mode) if mode != "vanish" else ("", None)
            if signature == "v":
                value = GLib.Variant("v", value)
            elif signature and not isinstance(value, GLib.Variant):
                value = GLib.Variant(signature, value)
            replies[member] = (signature, tuple_of(value) if signature else None)
        outs = {member: replies[member][0] for member in members}
        bus.register_object(path, introspection(iface, members, outs), on_call, None, None)

    def on_acquired(*_):
        log({"owned": name, "mode": mode})
        if signals_for and mode != "vanish":
            GLib.timeout_add(300, lambda: emit(signals_for(mode)) and False)

    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, on_acquired, lambda *_: loop.quit())
    loop.run()


def serve_running_copy(bus, app_id, mode):
    path = "/" + app_id.replace(".", "/").replace("-", "_")
    methods = {"Activate": "a{sv}", "Open": "asa{sv}", "ActivateAction": "sava{sv}"}
    ROLES["running-copy"] = (app_id, path, "org.freedesktop.Application", methods, running_copy_reply, None)
    serve(bus, "running-copy", mode)


def call_as_dock(bus, entry_name, entry_path, mode):
    """Calls Query as docks do, with arguments of this mode."""
    interface = "com.canonical.Unity.LauncherEntry"
    arguments = {
        "good": lambda: None,
        "empty": lambda: None,
        "wrong": lambda: GLib.Variant("(s)", ("count",)),
        "huge": lambda: tuple_of(strings("count", MILLION)),
        "nested": lambda: GLib.Variant("(v)", (nested(GLib.Variant("s", "count")),)),
    }
    if mode == "vanish":
        message = Gio.DBusMessage.new_method_call(entry_name, entry_path, interface, "Query")
        bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
        bus.flush_sync(None)
        log({"method": "Query", "mode": mode, "answer": "left before it"})
        os._exit(0)
    try:
        reply = bus.call_sync(entry_name, entry_path, interface, "Query", arguments[mode](), None,
                              Gio.DBusCallFlags.NONE, 10000, None)
        log({"method": "Query", "mode": mode, "answer": reply.get_type_string()})
    except GLib.Error as error:
        log({"method": "Query", "mode": mode, "error": Gio.DBusError.get_remote_error(error) or error.message})


def main():
    global log_file
    parser = argparse.ArgumentParser()
    parser.add_argument("role", choices=[*ROLES, "running-copy", "dock"])
    parser.add_argument("mode", choices=["good", "empty", "wrong", "huge", "nested", "vanish"])
    parser.add_argument("log")
    parser.add_argument("--good-replies", action="store_true")
    parser.add_argument("--app-id")
    parser.add_argument("--entry", nargs=2, metavar=("NAME", "PATH"))
    options = parser.parse_args()
    log_file = options.log
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    if options.role == "dock":
        call_as_dock(bus, *options.entry, options.mode)
    elif options.role == "running-copy":
        serve_running_copy(bus, options.app_id, options.mode)
    else:
        serve(bus, options.role, options.mode, options.good_replies)
    return 0


if __name__ == "__main__":
    sys.exit(main())
