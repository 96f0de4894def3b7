#!/usr/bin/python3
"""A stand-in for the desktop's notification daemon on the session bus.

Owns org.freedesktop.Notifications and appends one JSON line per Notify call
(app_name, app_icon, summary, body, actions, hints, id) to the log file. A test
plays the user clicking a notification by calling InvokeAction(id, action_key)
of the org.zelvo.test.FakeNotifications interface on the same object; the
daemon then emits ActionInvoked and NotificationClosed as a real one does. Options:
  --markup        advertise the "body-markup" capability
  --hang notify   never answer Notify (GetCapabilities still answers)
  --hang all      never answer any call
"""

import argparse
import json
import signal

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.zelvo.test.FakeNotifications">
    <method name="InvokeAction"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""

# NotificationClosed reason: dismissed by the user.
CLOSED_BY_USER = 2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log_file")
    parser.add_argument("--markup", action="store_true")
    parser.add_argument("--hang", choices=["notify", "all"])
    options = parser.parse_args()

    loop = GLib.MainLoop()
    held = []  # unanswered invocations stay referenced so GDBus sends no error
    next_id = [0]

    def emit(connection, signal_name, signature, values):
        connection.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               signal_name, GLib.Variant(signature, values))

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "InvokeAction":
            notification_id, key = params.unpack()
            emit(connection, "ActionInvoked", "(us)", (notification_id, key))
            emit(connection, "NotificationClosed", "(uu)", (notification_id, CLOSED_BY_USER))
            invocation.return_value(None)
            return
        if method == "Notify":
            app_name, _, app_icon, summary, body, actions, hints, _ = params.unpack()
            with open(options.log_file, "a", encoding="utf-8") as log:
                log.write(json.dumps({"app_name": app_name, "app_icon": app_icon, "summary": summary,
                                      "body": body, "actions": list(actions), "hints": hints,
                                      "id": next_id[0] + 1}, default=str) + "\n")
        if options.hang == "all" or (options.hang == "notify" and method == "Notify"):
            held.append(invocation)
            return
        if method == "GetCapabilities":
            caps = ["body", "actions"] + (["body-markup"] if options.markup else [])
            invocation.return_value(GLib.Variant("(as)", (caps,)))
        elif method == "Notify":
            next_id[0] += 1
            invocation.return_value(GLib.Variant("(u)", (next_id[0],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "test", "1", "1.2")))
        else:
            invocation.return_value(None)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    for info in Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces:
        bus.register_object("/org/freedesktop/Notifications", info, on_call, None, None)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications",
                                   Gio.BusNameOwnerFlags.NONE, None, lambda *a: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
