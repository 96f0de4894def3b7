"""The tray item: its registration, its menu and what its two entries do.

A stand-in status notifier watcher owns its bus name before the application
starts, so the application registers a StatusNotifierItem with it instead of
falling back to an XEmbed icon. The test then reads the item's menu over
dbusmenu, hides the panel window with a close request, brings it back with
"Abrir a Zelvo" (the same window, on the same page: the panel is not asked
for again) and ends the application with "Sair", which must exit with status
0 after writing the window-state file.

In a Wayland session no window can be closed or read back from outside: the
panel window stays shown while "Abrir a Zelvo" is clicked, and the file that
"Sair" writes must hold the window's size and no position (the session never
tells one). The application must log no critical of its own.
"""

import time

import desktop
from desktop import check
import desktop_integration_support as support

MENU_LABELS = ["Abrir a Zelvo", "Sair"]
INNER_SIZE = (1280, 800)


def check_menu(item):
    menu = item.menu()
    visible = [entry for entry in menu if entry[3]]
    labels = [entry[1] for entry in visible]
    check(labels == MENU_LABELS, f"the tray menu shows {labels}, expected exactly {MENU_LABELS}")
    disabled = [entry[1] for entry in visible if not entry[2]]
    check(not disabled, f"tray menu entries are disabled: {disabled}")
    check(item.properties.get("Status") == "Active",
          f"the tray item's status is {item.properties.get('Status')!r}, expected 'Active'")


def check_open_on_wayland(app, item):
    desktop.wait_for_request("/ready", since=app.started_at)
    clicked_at = time.monotonic()
    item.click("Abrir a Zelvo")
    reloads = support.stays_quiet(("/panel", "/ready"), since=clicked_at)
    check(not reloads, f"\"Abrir a Zelvo\" reloaded the panel page: {reloads}")
    check(app.running(), f"\"Abrir a Zelvo\" ended the application: status {app.process.returncode}")


def check_open_brings_back_hidden_panel(app, item, window):
    if not desktop.x11_only("hiding the panel window and seeing \"Abrir a Zelvo\" show it again"):
        check_open_on_wayland(app, item)
        return
    panel_loaded = desktop.wait_for_request("/ready", since=app.started_at)
    support.request_close(window)
    support.wait_unmapped(window, what="the panel window after a close request")
    check(app.running(), "a close request on the panel window ended the application")
    hidden_at = time.monotonic()
    check(hidden_at > panel_loaded.time, "the page was not loaded before the window was hidden")

    item.click("Abrir a Zelvo")
    support.wait_mapped(window, what="the hidden panel window after \"Abrir a Zelvo\"")
    support.wait_active(window, what="the panel window after \"Abrir a Zelvo\"")
    titled = [w for w in app.windows() if w.title == support.PANEL_TITLE]
    check([w.id for w in titled] == [window.id],
          f"\"Abrir a Zelvo\" must show the same panel window {window.hex_id}, windows are {titled}")
    reloads = support.stays_quiet(("/panel", "/ready"), since=hidden_at)
    check(not reloads, f"\"Abrir a Zelvo\" reloaded the panel page: {reloads}")


def check_quit(app, item, window):
    state = support.state_file(app.env)
    # The file follows the window while the application runs; removed here,
    # it must come back from the exit itself.
    state.unlink(missing_ok=True)
    expected = None if window is None else window.settled_geometry()
    item.click("Sair")
    status = support.wait_for_exit(app.process, 20, "the application after \"Sair\"")
    check(status == 0, f"\"Sair\" must end the application with status 0, got {status}")
    entry = support.main_entry(app.env)
    check(entry is not None, f"\"Sair\" ended the application without writing a panel entry to {state}")
    if expected is None:
        written = (entry.get("x"), entry.get("y"), entry.get("width"), entry.get("height"))
        check(written == (None, None, *INNER_SIZE),
              f"on Wayland the window-state file should hold the size {INNER_SIZE} and no position, "
              f"it holds {written}")
        app.check_no_criticals()
        return
    written = (entry.get("x"), entry.get("y"), entry.get("width"), entry.get("height"))
    check(written == (expected.x, expected.y, expected.width, expected.height),
          f"the window-state file holds {written} for the panel window, which was at "
          f"{(expected.x, expected.y, expected.width, expected.height)}")


def test_tray():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with support.TrayWatcher(desktop.artifact_dir()) as watcher:
        with desktop.App(binary) as app:
            window = None if desktop.on_wayland() else app.wait_for_window(support.PANEL_TITLE)
            record = watcher.wait_for_item()
            check(record["id"] == "zelvo", f"the tray item's id is {record['id']!r}, expected 'zelvo'")
            check(record["title"] == "Zelvo", f"the tray item's title (its tooltip) is {record['title']!r}")
            item = support.TrayItem(record)
            check_menu(item)
            check_open_brings_back_hidden_panel(app, item, window)
            check_quit(app, item, window)
        check(len(watcher.items()) == 1, f"expected one tray item, the watcher saw {watcher.items()}")


if __name__ == "__main__":
    desktop.run_test(test_tray)
