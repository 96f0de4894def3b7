"""Downloads and the application's own files against a hostile local program
and a hostile frame.

1. Planted links: a program that can write only into ~/Downloads plants
   report.pdf.wkdownload and report.pdf~ as links to ~/.bashrc. A frame of a
   foreign site in a panel page downloads report.pdf: the file lands as a
   plain file under that name, ~/.bashrc and the links are untouched.
2. A race: 30 downloads named report.pdf that all run at the same time give
   30 files, each with the whole content, and 30 "Download concluído"
   notifications. (The hostile page's button starts the same race from the
   foreign frame; here the panel page starts it, so that the test does not
   depend on how frames' downloads are judged.)
3. Private folders: the application's data, cache and configuration folders
   are 0700, also when they existed with wider permissions.
4. Quitting in the middle of a download leaves no partial file, neither in
   Downloads nor in the application's staging folder.
5. A window-state file that is a FIFO, a link to /dev/zero or a 2 GiB file
   neither hangs start-up nor bloats the application.
"""

import os
import signal
import stat
import time
from pathlib import Path

import desktop
import downloads_support as ds
import windows_support as ws
from desktop import check

BASHRC = "# the user's own shell settings\nexport PS1='$ '\n"
PLANTED = ["report.pdf.wkdownload", "report.pdf~"]


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def check_planted_links(app, panel, daemon):
    home = Path(app.env["HOME"])
    bashrc = home / ".bashrc"
    since = time.monotonic()
    ws.click(panel, ds.PLANTED_BUTTON)
    desktop.wait_until(lambda: len(ds.download_notifications(daemon)) >= 1, 30,
                       what="the notification of the planted-link download")
    report = app.downloads / "report.pdf"
    check(report.is_file() and not report.is_symlink(),
          f"report.pdf is not a plain file in Downloads: {ds.folder_listing(app.downloads)}")
    check(report.read_text(encoding="utf-8").startswith(ds.DOWNLOAD_TEXT), "report.pdf does not hold the download")
    check(bashrc.read_text() == BASHRC, f"~/.bashrc was changed: {bashrc.read_text()[:200]!r}")
    for name in PLANTED:
        link = app.downloads / name
        check(link.is_symlink() and os.readlink(link) == str(bashrc), f"the planted link {name} was changed")
    check(desktop.requests("hostile", since), "the download did not come from the foreign site")


def check_race(binary, app, daemon):
    before = len(ds.download_notifications(daemon))
    ds.second_launch(binary, app.env, ds.test_link(race=30))
    try:
        desktop.wait_until(lambda: len(ds.download_notifications(daemon)) >= before + 30, 90,
                           what="30 more download notifications")
    except desktop.TestFailure:
        asked = [r.target for r in desktop.requests("panel") if r.path == "/slow-download/report.pdf"]
        raise desktop.TestFailure(f"{len(ds.download_notifications(daemon)) - before} of 30 downloads "
                                  f"announced; the site was asked {len(asked)} times; Downloads holds "
                                  f"{ds.folder_listing(app.downloads)}")
    time.sleep(1.0)
    notes = ds.download_notifications(daemon)
    check(len(notes) == before + 30, f"expected {before + 30} download notifications, got {len(notes)}")
    check(all(n["body"] == ds.DOWNLOAD_BODY for n in notes), "a download notification has another text")
    names = [f"report ({n}).pdf" for n in range(1, 31)]
    for name in names:
        path = app.downloads / name
        check(path.is_file() and not path.is_symlink(),
              f"{name} is missing; Downloads holds {ds.folder_listing(app.downloads)}")
        content = path.read_bytes()
        check(len(content) == 1000000 and content.startswith(ds.SLOW_PATTERN),
              f"{name} holds {len(content)} bytes, not the whole download")
    expected = sorted(["report.pdf", *PLANTED, *names])
    check(ds.folder_listing(app.downloads) == expected,
          f"Downloads holds more or less than 31 downloads and the planted links: "
          f"{ds.folder_listing(app.downloads)}")
    check(not ds.staged_files(app.env), f"the staging folder kept files: {ds.staged_files(app.env)}")


def check_private_folders(env):
    for name, folder in ds.app_folders(env).items():
        check(folder.is_dir(), f"the {name} folder {folder} does not exist")
        check(mode(folder) == 0o700, f"the {name} folder {folder} has mode {oct(mode(folder))}, not 0700")


def test_hostile_frame_downloads(binary, log_dir):
    def plant_links(env):
        # The hostile program acts before the application runs.
        home = Path(env["HOME"])
        (home / ".bashrc").write_text(BASHRC)
        for name in PLANTED:
            (home / "Downloads" / name).symlink_to(home / ".bashrc")

    link = ds.test_link(frame=f"{ds.hostile_origin()}/downloads.html")
    with ws.FakeNotificationDaemon(log_dir / "notifications.log") as daemon, \
            ws.RecordingApp(binary, args=[link], prepare=plant_links) as app:
            panel = app.wait_for_window("Zelvo")
            desktop.wait_for_request("/downloads.html", origin="hostile", since=app.started_at, timeout=30)
            ws.wait_for_report("panel", app.started_at, pagina="downloads", carregada="1", timeout=30)
            time.sleep(0.5)
            check_private_folders(app.env)
            print("ok: the application's folders are private", flush=True)
            check_planted_links(app, panel, daemon)
            print("ok: the planted links are not followed", flush=True)
            check_race(binary, app, daemon)
            print("ok: 30 downloads of one name give 30 files and 30 notifications", flush=True)


def test_quit_mid_download(binary):
    size = 200 * 1000 * 1000
    link = ds.test_link(start=[f"/slow-download/grande-e2e.bin?size={size}&rate=2000000"])

    def open_folders(env):
        # Folders that exist with wider permissions are tightened too.
        for folder in ds.app_folders(env).values():
            folder.mkdir(parents=True)
            folder.chmod(0o755)

    with ws.RecordingApp(binary, args=[link], prepare=open_folders) as app:
        app.wait_for_window("Zelvo")
        desktop.wait_until(lambda: ds.staged_bytes(app.env) > 0, 30, what="a partial download in the staging folder")
        check(not any(app.downloads.iterdir()),
              f"a running download is visible in Downloads: {ds.folder_listing(app.downloads)}")
        check_private_folders(app.env)
        os.kill(app.pid, signal.SIGTERM)
        status = app.process.wait(20)
        check(status == 0, f"the application ended with status {status} after SIGTERM")
    check(not any(app.downloads.iterdir()),
          f"quitting left files in Downloads: {ds.folder_listing(app.downloads)}")
    check(not ds.staged_files(app.env), f"quitting left partial files: {ds.staged_files(app.env)}")
    print("ok: quitting mid-download leaves no partial file", flush=True)


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def test_hostile_state_files(binary):
    def fifo(path):
        os.mkfifo(path)

    def dev_zero(path):
        path.symlink_to("/dev/zero")

    def huge(path):
        with open(path, "wb") as file:
            file.truncate(2 * 1024 * 1024 * 1024)

    for name, plant in (("a FIFO", fifo), ("a link to /dev/zero", dev_zero), ("a 2 GiB file", huge)):
        def plant_state_file(env, plant=plant):
            state_file = ds.app_folders(env)["config"] / ".window-state.json"
            state_file.parent.mkdir(parents=True)
            plant(state_file)

        with desktop.App(binary, prepare=plant_state_file) as app:
            app.wait_for_window("Zelvo", timeout=30)
            rss = rss_kib(app.pid)
            check(rss < 1024 * 1024, f"with {name} as the state file the application uses {rss} KiB")
            os.kill(app.pid, signal.SIGTERM)
            status = app.process.wait(20)
            check(status == 0, f"with {name} as the state file the application ended with status {status}")
        print(f"ok: {name} at the state file's path is treated as empty", flush=True)


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    log_dir = desktop.artifact_dir()
    test_hostile_frame_downloads(binary, log_dir)
    test_quit_mid_download(binary)
    test_hostile_state_files(binary)


if __name__ == "__main__":
    desktop.run_test(main)
