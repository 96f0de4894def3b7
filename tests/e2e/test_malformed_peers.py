"""The application among misbehaving desktop peers.

For each way a peer can misbehave (tests/support/malformed_peer.py: replies
and signals with an empty body, of other types, with million-element
arrays, wrapped in sixty variants, or a peer that leaves the bus in the
middle of a call), a StatusNotifierWatcher and a settings portal that behave
so are on the session bus when the application starts; among their signals
is the PropertiesChanged with an empty body that once aborted it. The
application keeps running. Then they leave, a well-behaved watcher comes,
and the tray registers with it; its menu refuses calls with arguments of
other types (GDBus checks them against the menu's interface) and still
answers the user's click: "Sair" ends the application with status 0.
"""

import subprocess
import time

import desktop
from desktop import check, wait_until
import desktop_integration_support as support
import windows_support as ws

MODES = ["empty", "wrong", "huge", "nested", "vanish"]
PEERS = {"watcher": "org.kde.StatusNotifierWatcher", "portal": "org.freedesktop.portal.Desktop"}


class MalformedPeers:
    def __init__(self, mode, log_dir):
        self.mode = mode
        self.log_dir = log_dir
        self.processes = {}

    def __enter__(self):
        for role, name in PEERS.items():
            if support.name_has_owner(name):
                desktop.skip(f"{name} is already owned on this session bus")
            log = self.log_dir / f"{role}-{self.mode}.jsonl"
            log.write_text("")
            self.processes[role] = (subprocess.Popen(
                [ws.PYTHON, str(ws.SUPPORT_DIR / "malformed_peer.py"), role, self.mode, str(log)],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), log)
        for role, name in PEERS.items():
            wait_until(lambda: support.name_has_owner(name), 60, what=f"the {self.mode} {role} on the bus")
        return self

    def __exit__(self, *exc):
        for process, _ in self.processes.values():
            desktop.stop_process(process)
        for name in PEERS.values():
            wait_until(lambda: not support.name_has_owner(name), 15, what=f"{name} to be free")
        return False

    def calls(self, role):
        return [line for line in desktop.read_json_lines(self.processes[role][1]) if "method" in line]


def check_survives(binary, mode, log_dir):
    with MalformedPeers(mode, log_dir) as peers, desktop.App(binary) as app:
        app.wait_for_window("Zelvo", timeout=30)
        wait_until(lambda: peers.calls("watcher") and peers.calls("portal"), 30,
                   what=f"the application to call the {mode} peers")
        # Their signals, and the reads they cause.
        time.sleep(2.0)
        check(app.running(), f"the application ended among {mode} peers:\n{app.output()[-3000:]}")
    print(f"ok: the application survives peers that answer and signal {mode}", flush=True)


def check_menu_refuses_malformed_calls(item):
    _, GLib = support._gio()
    malformed = [
        ("Event", GLib.Variant("(s)", ("clicked",))),
        ("Event", GLib.Variant("(isvs)", (0, "clicked", GLib.Variant("i", 0), "agora"))),
        ("GetLayout", GLib.Variant("(s)", ("tudo",))),
        ("AboutToShowGroup", GLib.Variant.new_tuple(GLib.Variant.new_strv(["1"] * 1_000_000))),
        ("GetGroupProperties", GLib.Variant("(aiav)", ([1], [GLib.Variant("s", "label")]))),
    ]
    for method, arguments in malformed:
        try:
            support._call(item.bus_name, item.menu_path, "com.canonical.dbusmenu", method, arguments, None)
        except Exception as error:  # GLib.Error
            check("InvalidArgs" in str(error), f"{method} with malformed arguments failed otherwise: {error}")
        else:
            raise desktop.TestFailure(f"the menu took {method} with malformed arguments")


def check_works_afterwards(binary, log_dir):
    with support.TrayWatcher(log_dir) as watcher, desktop.App(binary) as app:
        app.wait_for_window("Zelvo", timeout=30)
        item = support.TrayItem(watcher.wait_for_item())
        check_menu_refuses_malformed_calls(item)
        check(app.running(), "the application ended after malformed menu calls")
        item.click("Sair")
        status = app.process.wait(20)
        check(status == 0, f"'Sair' ended the application with status {status}")
    print("ok: with a well-behaved watcher the tray registers, refuses malformed calls and quits", flush=True)


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    log_dir = desktop.artifact_dir()
    for mode in MODES:
        check_survives(binary, mode, log_dir)
    check_works_afterwards(binary, log_dir)


if __name__ == "__main__":
    desktop.run_test(main)
