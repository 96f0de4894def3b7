"""A finished download's "Mostrar na pasta" brings the file manager forward.

The test bed has no file manager of its own: a stand-in
(tests/support/fake_file_manager.py) records the org.freedesktop.FileManager1
call. A real one comes forward only when the call carries an activation token
(Wayland) or a startup id (X11) obtained from the desktop for the user's
click; an empty one makes GNOME say "“Downloads” is ready" instead.

1. The page downloads a file; its entry offers "Mostrar na pasta", pressed
   through the accessibility tree.
2. The file manager is asked to show that file (ShowItems with its URI), with
   a startup id that is not empty.
"""

import desktop
import downloads_support as ds
import real_desktop as rd
from desktop import check

DONE_NAME = "relatorio-e2e.txt"


def test_show_in_folder():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    with ds.FakeFileManager(desktop.artifact_dir() / "file-manager.jsonl") as file_manager, \
            ds.AccessibleApp(binary, args=[ds.test_link(start=[f"/download/{DONE_NAME}"])]) as app:
        shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
        entry = ds.Accessibility(app.pid).wait_for_entry(DONE_NAME, timeout=30)
        desktop.wait_until(lambda: entry.button("Mostrar na pasta"), 30, what="the finished entry's buttons")
        entry.press("Mostrar na pasta")
        calls = desktop.wait_until(lambda: file_manager.calls(), 15, what="a call of the file manager")
        uri = ds.file_uri(app.downloads / DONE_NAME)
        check(calls[0]["method"] == "ShowItems" and calls[0]["uris"] == [uri],
              f"the file manager was asked {calls[0]}, not to show {uri}")
        token = calls[0]["startup_id"]
        check(token, f"\"Mostrar na pasta\" asked the file manager with an empty startup id "
                     f"on {shell.name}: {calls[0]}")
        if rd.kind() == "xfce":
            # X11: a startup notification id, with the time of the click.
            check("_TIME" in token, f"the startup id {token!r} is no startup notification id")


if __name__ == "__main__":
    desktop.run_test(test_show_in_folder)
