"""The tray icon's file in the user's runtime folder, and a runtime folder
that cannot be written.

The icon that the tray item announces lies in one folder per user
($XDG_RUNTIME_DIR/zelvo-tray) under a name that is the same every run: a run
that crashes leaves its file, and the next run replaces it instead of adding
one. An ordinary exit removes the file and the folder. When the icon's
folder cannot be made (here: a plain file has its name), the application
still starts, and its tray item names the installed application icon
instead.

(A runtime folder that is itself unusable, a plain file say, is not tried:
the web engine's sandbox needs that folder and the engine aborts without it,
before the tray exists.)
"""

import os
import signal
import stat
import tempfile
from pathlib import Path

import desktop
from desktop import check, wait_until
import desktop_integration_support as support

TRAY_FOLDER = "zelvo-tray"


def files_in(folder):
    return sorted(p.name for p in folder.iterdir()) if folder.exists() else []


def wait_for_items(watcher, count):
    return wait_until(lambda: watcher.items() if len(watcher.items()) >= count else None, 30,
                      what=f"{count} tray item registration(s) with the fake watcher")


def check_announced_file(record, folder):
    check(record["icon_theme_path"] == str(folder),
          f"the tray item's icon theme path is {record['icon_theme_path']!r}, expected {str(folder)!r}")
    name = record["icon_name"]
    check(name.endswith("-symbolic"), f"the tray item's icon name {name!r} is not a symbolic icon's")
    check(files_in(folder) == [name + ".svg"],
          f"the runtime folder should hold exactly the announced icon {name}.svg, it holds {files_in(folder)}")


def check_file_reused_over_runs(base):
    runtime = Path(tempfile.mkdtemp(prefix="runtime.", dir=base))
    os.chmod(runtime, stat.S_IRWXU)
    folder = runtime / TRAY_FOLDER
    env = {"XDG_RUNTIME_DIR": str(runtime)}
    with support.TrayWatcher(desktop.artifact_dir()) as watcher:
        with desktop.App(desktop.app_binary(), env=env) as first:
            first.wait_for_window(support.PANEL_TITLE)
            check_announced_file(wait_for_items(watcher, 1)[0], folder)
            # A crash: no clean-up runs.
            os.killpg(first.process.pid, signal.SIGKILL)
            first.process.wait(20)
        check(len(files_in(folder)) == 1, f"a crashed run should leave its one icon file, found {files_in(folder)}")

        with desktop.App(desktop.app_binary(), env=env) as second:
            second.wait_for_window(support.PANEL_TITLE)
            check_announced_file(wait_for_items(watcher, 2)[1], folder)
            second.process.send_signal(signal.SIGTERM)
            status = support.wait_for_exit(second.process, 20, "the application after SIGTERM")
            check(status == 0, f"the application ended with status {status} after SIGTERM")
        check(not folder.exists(), f"an ordinary exit should remove {folder}, it holds {files_in(folder)}")


def check_unwritable_icon_folder(base):
    runtime = Path(tempfile.mkdtemp(prefix="runtime.", dir=base))
    os.chmod(runtime, stat.S_IRWXU)
    blocker = runtime / TRAY_FOLDER
    blocker.write_text("a file where the tray's icon folder would go\n")
    with support.TrayWatcher(desktop.artifact_dir()) as watcher:
        with desktop.App(desktop.app_binary(), env={"XDG_RUNTIME_DIR": str(runtime)}) as app:
            app.wait_for_window(support.PANEL_TITLE)
            desktop.wait_for_request("/ready", since=app.started_at)
            record = wait_for_items(watcher, 1)[0]
            check(record["icon_name"] == support.APP_ID,
                  f"without an icon folder the tray item should name the installed icon {support.APP_ID!r}, "
                  f"it names {record['icon_name']!r}")
            check(not record["icon_theme_path"],
                  f"without an icon folder the tray item should announce no icon folder, it announces "
                  f"{record['icon_theme_path']!r}")
            check(app.running(), "the application ended when the tray's icon folder could not be made")
            app.check_no_criticals()
    check(blocker.is_file(), f"{blocker}, which is not the application's, was changed")


def test_tray_icon_file():
    desktop.require_test_bed()
    if not desktop.x11_only("runs with a runtime folder of the test's own"):
        return
    base = Path(os.environ.get("ZELVO_TEST_DIR", tempfile.gettempdir()))
    check_file_reused_over_runs(base)
    check_unwritable_icon_folder(base)


if __name__ == "__main__":
    desktop.run_test(test_tray_icon_file)
