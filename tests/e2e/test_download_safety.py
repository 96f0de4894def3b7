"""Downloads that would run something, and downloads that fail, read from the
window through the accessibility tree (AT-SPI) as a screen reader would.

1. Files that run a program when opened (a desktop entry named like a PDF, a
   shell script, an AppImage, a Windows program named like a PDF, a jar, an
   MSI, a batch file, and, whatever their names say, an ELF program and a
   text file that is a shell script) are saved in Downloads, but their entry
   offers only "Mostrar na pasta" and says why ("Por segurança ..."); nothing
   is handed to the desktop to open. Beside them, a PDF and a text file offer
   "Abrir", which opens them.
2. The Downloads folder removed while a download runs is made again, and the
   file lands in it.
3. A Downloads folder that cannot be made again (a file stands at its path)
   fails the download: the entry says "Falhou" and why, stays well past the
   time a finished entry fades, and goes when "Dispensar" is pressed. Once
   the path is free again, the next download makes the folder again and
   succeeds.
4. A full disk (Downloads on a 1 MB tmpfs, where the test bed may mount one)
   fails a 3 MB download with "Falhou — não há espaço livre no disco".
"""

import shutil
import subprocess
import time

import desktop
import downloads_support as ds
import windows_support as ws
from desktop import check

# Each of these is saved, and offered only in its folder.
RUNNABLE = [
    "/download/fatura.pdf.desktop",
    "/download/instalar.sh",
    "/download/Ferramenta.AppImage",
    "/download/nota-fiscal.pdf.exe",
    "/download/ferramenta.jar",
    "/download/instalador.msi",
    "/download/executar.bat",
    "/download/relatorio-mensal?content=program",
    "/download/leia-me.txt?content=script",
]
# Each of these opens.
DOCUMENTS = ["/download/relatorio-e2e.pdf", "/download/notas-e2e.txt"]
WHY = "Por segurança"
SLOW = "/slow-download/{name}?size={size}&rate={rate}"


def name_of(path):
    return path.split("/")[-1].split("?")[0]


def finished_entry(accessibility, name):
    entry = accessibility.wait_for_entry(name, timeout=30)
    desktop.wait_until(lambda: entry.button("Mostrar na pasta"), 30, what=f"the finished entry of {name}")
    return entry


def check_runnable_and_documents(binary, app, accessibility):
    # One download per launch: the test page starts each as a navigation of
    # its own, and a later one would replace an earlier one still waiting for
    # its answer.
    for path in RUNNABLE + DOCUMENTS:
        name = name_of(path)
        ds.second_launch(binary, app.env, ds.test_link(start=[path]))
        entry = finished_entry(accessibility, name)
        saved = app.downloads / name
        check(saved.is_file(), f"{name} is not in Downloads: {ds.folder_listing(app.downloads)}")
        if path in DOCUMENTS:
            check(entry.button("Abrir") is not None, f"the document {name} offers no 'Abrir': {entry.labels()}")
            check(not any(WHY in (text or "") for text in entry.labels()),
                  f"the document {name} is said to be unsafe: {entry.labels()}")
            before = len(app.opened_urls())
            entry.press("Abrir")
            opened = desktop.wait_until(lambda: app.opened_urls()[before:], 15, what=f"{name} to be opened")
            check(opened[0] in (str(saved), ds.file_uri(saved)), f"'Abrir' opened {opened[0]!r}, not {saved}")
            print(f"ok: {name} opens", flush=True)
        else:
            check(entry.button("Abrir") is None, f"{name} offers 'Abrir': {entry.labels()}")
            check(any(WHY in (text or "") for text in entry.labels()),
                  f"the entry of {name} does not say why it is not opened: {entry.labels()}")
            print(f"ok: {name} is only shown in its folder: {[t for t in entry.labels() if WHY in (t or '')][0]}",
                  flush=True)
            if path == RUNNABLE[0]:
                save_entry_picture(entry, "runnable-entry.png")
    opened = app.opened_urls()
    for path in RUNNABLE:
        check(not any(name_of(path) in url for url in opened), f"{name_of(path)} was opened: {opened}")


def save_entry_picture(entry, name):
    """What the user sees of the entry, kept with the test's artifacts."""
    x, y, width, height = entry.extents()
    desktop.Screenshot.of_screen(x, y, width, height).save(desktop.artifact_dir() / name)


def failure_text(entry):
    return next((text for text in entry.labels() if (text or "").startswith("Falhou")), None)


def wait_for_failure(accessibility, name):
    def failed():
        entry = accessibility.entries().get(name)
        return entry if entry is not None and failure_text(entry) else None
    return desktop.wait_until(failed, 30, interval=0.2, what=f"the entry of {name} to say it failed")


def check_folder_removed(binary, app, accessibility):
    name = "removida-e2e.bin"
    ds.second_launch(binary, app.env, ds.test_link(start=[SLOW.format(name=name, size=3_000_000, rate=1_000_000)]))
    accessibility.wait_for_entry(name, timeout=30)
    shutil.rmtree(app.downloads)
    finished_entry(accessibility, name)
    check((app.downloads / name).is_file(), "the download did not land in the Downloads folder made again")


def check_folder_blocked(binary, app, accessibility):
    name = "bloqueada-e2e.bin"
    ds.second_launch(binary, app.env, ds.test_link(start=[SLOW.format(name=name, size=3_000_000, rate=1_000_000)]))
    accessibility.wait_for_entry(name, timeout=30)
    shutil.rmtree(app.downloads)
    app.downloads.write_text("a file where the folder was\n")
    entry = wait_for_failure(accessibility, name)
    text = failure_text(entry)
    check(text == "Falhou — a pasta Downloads não existe e não pôde ser criada", f"the failed entry says {text!r}")
    check(entry.button("Dispensar") is not None, f"the failed entry cannot be dismissed: {entry.labels()}")
    save_entry_picture(entry, "failed-entry.png")
    check(entry.button("Abrir") is None and entry.button("Mostrar na pasta") is None,
          f"the failed entry offers actions on a file that is not there: {entry.labels()}")
    # A finished entry fades after 8 s; a failed one waits for the user.
    time.sleep(12)
    check(name in accessibility.entries(), "the failed entry went by itself")
    accessibility.entries()[name].press("Dispensar")
    accessibility.wait_for_no_entry(name, timeout=15)
    check(not ds.staged_files(app.env), f"the failed download left partial files: {ds.staged_files(app.env)}")

    app.downloads.unlink()
    again = "depois-e2e.txt"
    ds.second_launch(binary, app.env, ds.test_link(start=[f"/download/{again}"]))
    finished_entry(accessibility, again)
    check((app.downloads / again).is_file(), "the next download did not make the Downloads folder again")


def check_disk_full(binary, app, accessibility):
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(app.downloads)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        print(f"skipped: a full disk needs a tmpfs mount: {mounted.stderr.strip()}", flush=True)
        return
    try:
        name = "cheio-e2e.bin"
        ds.second_launch(binary, app.env, ds.test_link(start=[SLOW.format(name=name, size=3_000_000, rate=3_000_000)]))
        entry = wait_for_failure(accessibility, name)
        text = failure_text(entry)
        check(text == "Falhou — não há espaço livre no disco", f"the full disk's entry says {text!r}")
        check(not (app.downloads / name).exists(), "a half-written file was left on the full disk")
    finally:
        subprocess.run(["umount", str(app.downloads)], capture_output=True)
    print("ok: a full disk is said to be full", flush=True)


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with ds.AccessibleApp(binary, args=[ds.test_link()]) as app:
        app.wait_for_window("Zelvo")
        ws.rest_pointer()
        accessibility = ds.Accessibility(app.pid)
        check_runnable_and_documents(binary, app, accessibility)
        print("ok: runnable files are kept and only shown in their folder; documents open", flush=True)
        check_folder_removed(binary, app, accessibility)
        print("ok: a Downloads folder removed mid-download is made again", flush=True)
        check_folder_blocked(binary, app, accessibility)
        print("ok: a download that cannot be saved says why until dismissed; the next one makes the folder",
              flush=True)
        check_disk_full(binary, app, accessibility)


if __name__ == "__main__":
    desktop.run_test(main)
