"""A download the user can follow, read from the window through the
accessibility tree (AT-SPI), as a screen reader would read it.

1. A slow download (60 MB at 2 MB/s) gets an entry in the window: its file
   name, a progress bar and an amount received that grows. The entry sits in
   the lower right corner, clear of the 56 px title strip, in the colours of
   the light theme.
2. Its "Cancelar" button ends it: the entry goes and no file is left, neither
   in Downloads nor in the staging folder, and no notification comes.
3. A download that finishes shows "Abrir" (the file goes to its default
   application through the URL opener) and "Mostrar na pasta" (a fake
   org.freedesktop.FileManager1 gets ShowItems with the file's URI); clicking
   its "Download concluído" notification does the same as "Mostrar na pasta".
4. A download that fails midway: its entry says "Falhou — a conexão foi
   interrompida" until "Dispensar" is pressed, no notification comes and no
   file is left.
5. With a dark theme the entry is dark.
"""

import time

import desktop
import downloads_support as ds
import windows_support as ws
from desktop import check

SLOW_NAME = "grande-e2e.bin"
SLOW_SIZE = 60 * 1000 * 1000
SLOW_PATH = f"/slow-download/{SLOW_NAME}?size={SLOW_SIZE}&rate=2000000"
DONE_NAME = "relatorio-e2e.txt"
BROKEN_NAME = "quebrado-e2e.bin"


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def entry_background(entry):
    """The entry's own colour: a pixel in its bottom padding, clear of text and
    of the rounded corners."""
    x, y, width, height = entry.extents()
    # The frame adds a margin of 6 px around the box; its padding is 10 px.
    shot = desktop.Screenshot.of_screen(x, y, width, height)
    return shot.pixel(width // 2, height - 6 - 4)


def check_progress(accessibility, panel, log_dir):
    entry = accessibility.wait_for_entry(SLOW_NAME, timeout=30)
    amounts = []
    deadline = time.monotonic() + 15
    while len(amounts) < 3 and time.monotonic() < deadline:
        received = entry.received()
        if received is not None and (not amounts or received > amounts[-1]):
            amounts.append(received)
        time.sleep(0.5)
    check(len(amounts) >= 3, f"the received amount did not grow: {amounts}; the entry shows {entry.labels()}")
    check(entry.has_progress_bar(), f"a download of known size shows no progress bar: {entry.labels()}")
    check(" de 60,0 MB" in (entry.status() or ""), f"the entry does not give the size: {entry.status()!r}")

    x, y, width, height = entry.extents()
    window = panel.geometry()
    check(y >= window.y + ds.TITLE_STRIP, f"the entry at y={y} reaches into the title strip of the window "
                                          f"at y={window.y}")
    check(x + width <= window.x + window.width and y + height <= window.y + window.height,
          f"the entry ({x}, {y}, {width} x {height}) is not inside the window {window}")
    check(x > window.x + window.width // 2 and y > window.y + window.height // 2,
          f"the entry ({x}, {y}) is not in the window's lower right corner {window}")
    background = entry_background(entry)
    desktop.Screenshot.of_screen(window.x, window.y, window.width, window.height).save(log_dir / "progress.png")
    check(luminance(background) > 180, f"with the light theme the entry's colour is {background}")
    return entry


def check_cancel(app, accessibility, entry, daemon):
    notes_before = len(ds.download_notifications(daemon))
    entry.press("Cancelar")
    accessibility.wait_for_no_entry(SLOW_NAME, timeout=15)
    desktop.wait_until(lambda: not ds.staged_files(app.env), 15, what="the staging folder to be emptied")
    time.sleep(1.0)
    check(not any(app.downloads.iterdir()), f"cancelling left files: {ds.folder_listing(app.downloads)}")
    check(len(ds.download_notifications(daemon)) == notes_before, "a cancelled download gave a notification")


def names(recorded, path):
    """GIO hands local files to a handler as a path or as a file URI."""
    return recorded in (str(path), ds.file_uri(path))


def check_finished(binary, app, accessibility, daemon, file_manager):
    ds.second_launch(binary, app.env, ds.test_link(start=[f"/download/{DONE_NAME}"]))
    entry = accessibility.wait_for_entry(DONE_NAME, timeout=30)
    desktop.wait_until(lambda: entry.button("Mostrar na pasta"), 30, what="the finished entry's buttons")
    check(entry.button("Abrir") is not None, f"the finished entry has no 'Abrir': {entry.labels()}")
    check(entry.button("Cancelar") is None, "a finished download still offers 'Cancelar'")
    check((entry.status() or "").startswith("Concluído"), f"the finished entry says {entry.status()!r}")
    path = app.downloads / DONE_NAME
    check(path.is_file(), f"the download is not at {path}")
    uri = ds.file_uri(path)

    entry.press("Mostrar na pasta")
    calls = desktop.wait_until(lambda: file_manager.calls(), 15, what="a call of the file manager")
    check(len(calls) == 1 and calls[0]["method"] == "ShowItems" and calls[0]["uris"] == [uri],
          f"the file manager was asked {calls}, not to show {uri}")
    # The startup id of the click, which lets a running file manager come
    # forward (X11: a startup notification id with the click's time).
    check("_TIME" in calls[0]["startup_id"], f"the file manager got no startup id of the click: {calls[0]}")

    opened_before = len(app.opened_urls())
    entry.press("Abrir")
    opened = desktop.wait_until(lambda: app.opened_urls()[opened_before:], 15, what="the file to be opened")
    check(names(opened[0], path), f"'Abrir' opened {opened[0]!r}, not {path}")
    token = app.launch_tokens()[opened_before]
    check("_TIME" in token, f"'Abrir' launched the file's handler without the click's startup id: {token!r}")

    # The notification's texts are unchanged, and a click on it shows the
    # file as the button does.
    notes = ds.download_notifications(daemon)
    check(len(notes) == 1 and notes[0]["body"] == ds.DOWNLOAD_BODY, f"download notifications: {notes}")
    check(notes[0]["actions"][:1] == ["default"], f"the notification has no default action: {notes[0]}")
    ds.click_notification(notes[0]["id"])
    desktop.wait_until(lambda: len(file_manager.calls()) >= 2, 15, what="the notification click's call")
    clicked = file_manager.calls()[1]
    check((clicked["method"], clicked["uris"]) == ("ShowItems", [uri]), f"the notification click asked {clicked}")

    # Left alone, the finished entry fades away after a few seconds.
    accessibility.wait_for_no_entry(DONE_NAME, timeout=30)


def check_failure(binary, app, accessibility, daemon):
    notes_before = len(ds.download_notifications(daemon))
    ds.second_launch(binary, app.env,
                     ds.test_link(start=[f"/broken-download/{BROKEN_NAME}?fail_after_ms=4000"]))
    accessibility.wait_for_entry(BROKEN_NAME, timeout=30)

    def failed():
        entry = accessibility.entries().get(BROKEN_NAME)
        return entry if entry is not None and "Falhou — a conexão foi interrompida" in entry.labels() else None
    entry = desktop.wait_until(failed, 30, interval=0.2, what="the entry to say that the download failed")
    entry.press("Dispensar")
    accessibility.wait_for_no_entry(BROKEN_NAME, timeout=15)
    time.sleep(2.0)
    check(len(ds.download_notifications(daemon)) == notes_before,
          f"a failed download gave a notification: {ds.download_notifications(daemon)[notes_before:]}")
    check(not (app.downloads / BROKEN_NAME).exists(), "a failed download left its file")
    check(not ds.staged_files(app.env), f"a failed download left partial files: {ds.staged_files(app.env)}")


def check_dark_theme(binary):
    with ds.AccessibleApp(binary, args=[ds.test_link(start=[SLOW_PATH])],
                          env={"GTK_THEME": "Adwaita:dark"}) as app:
        app.wait_for_window("Zelvo")
        entry = ds.Accessibility(app.pid).wait_for_entry(SLOW_NAME, timeout=30)
        desktop.wait_until(lambda: entry.received(), 15, what="the dark entry's amount")
        background = entry_background(entry)
        check(luminance(background) < 90, f"with a dark theme the entry's colour is {background}")


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    log_dir = desktop.artifact_dir()
    with ws.FakeNotificationDaemon(log_dir / "notifications.log") as daemon, \
            ds.FakeFileManager(log_dir / "file-manager.log") as file_manager, \
            ds.AccessibleApp(binary, args=[ds.test_link(start=[SLOW_PATH])]) as app:
        panel = app.wait_for_window("Zelvo")
        ws.rest_pointer()
        accessibility = ds.Accessibility(app.pid)

        def step(name, run, *args):
            result = run(*args)
            print(f"ok: {name}", flush=True)
            return result

        entry = step("a slow download shows growing progress", check_progress, accessibility, panel, log_dir)
        step("cancel leaves no file", check_cancel, app, accessibility, entry, daemon)
        step("a finished download opens and shows its file", check_finished, binary, app, accessibility, daemon,
             file_manager)
        step("a failed download says why until dismissed", check_failure, binary, app, accessibility, daemon)
    check_dark_theme(binary)
    print("ok: the entry follows a dark theme", flush=True)


if __name__ == "__main__":
    desktop.run_test(main)
