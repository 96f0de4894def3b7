"""Printing as the engine prints, in the real application. The panel window
opens demo/panel-site/panel/e2e/printing.html through zelvo:// links; each
step prints once the page has loaded, and GTK's print dialog is read and
answered through the accessibility tree (its one printer on the test bed is
"Print to File", which writes output.pdf in the application's working
folder):

1. the page's hidden receipt frame, of the panel's own site, gets the print
   dialog; printed to a file, the file holds the receipt as its beforeprint
   left it and not the panel page; the receipt saw beforeprint and
   afterprint, and print() returned (at once where the engine put the print
   off until the frame's loader was done, else once the dialog had closed);
2. a frame of another site that prints itself gets no dialog, no beforeprint
   or afterprint, and its print() returns at once;
3. a back-office page that prints itself in the back-office window gets no
   dialog either;
4. the panel page's own print() gets the dialog; cancelled, nothing was
   printed and the page saw neither beforeprint nor afterprint.
"""

import os
import subprocess
import time
from pathlib import Path

import commands_support as support
import desktop
import dialogs_support as dlg
import downloads_support as ds
from desktop import check


def link(step, n=0):
    return f"zelvo://panel/e2e/printing.html?passo={step}&n={n}"


def open_step(binary, app, step, n):
    since = time.monotonic()
    ds.second_launch(binary, app.env, link(step, n))
    return since


def printed_text(pdf):
    desktop.wait_until(lambda: pdf.is_file() and pdf.stat().st_size > 0, 20, what=f"the printed file {pdf}")
    time.sleep(0.5)
    result = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True, timeout=30)
    check(result.returncode == 0, f"pdftotext could not read {pdf}: {result.stderr}")
    return result.stdout


def check_receipt(app, dialogs, folder):
    since = app.started_at
    dialog = dialogs.wait_for_dialog()
    # The engine puts off a print asked for in the load event while the
    # frame's loader is still busy, and print() then returns at once; else
    # it returns when the dialog has closed. Either way the receipt prints.
    returned_early = ("recibo", "voltou") in support.reports("panel", since)
    print(f"the receipt's print() {'returned at once' if returned_early else 'waited for the dialog'}", flush=True)
    dialogs.print_to_file(dialog)
    support.wait_for_report("carregada", since=since)
    desktop.wait_until(lambda: ("recibo", "voltou") in support.reports("panel", since), 20,
                       what="the receipt's print() to return")
    def receipt_events():
        return [result for step, result in support.reports("panel", since) if step == "recibo-evento"]
    try:
        desktop.wait_until(lambda: len(receipt_events()) >= 2, 10, what="the receipt's print events")
    except desktop.TestFailure:
        pass
    events = receipt_events()
    check(events == ["beforeprint", "afterprint"], f"the receipt saw {events}, expected beforeprint, afterprint")
    text = printed_text(folder / dlg.PRINTED_FILE)
    desktop.copy_artifact(folder / dlg.PRINTED_FILE, "receipt.pdf")
    check("RECIBO 42 PREPARADO PARA IMPRESSAO" in text,
          f"the printed file does not hold the receipt as its beforeprint left it:\n{text}")
    check("PÁGINA DE IMPRESSÃO DO PAINEL" not in text, f"the panel page was printed, not its receipt:\n{text}")


def check_foreign_frame(binary, app, dialogs):
    since = open_step(binary, app, "alheio", 1)
    desktop.wait_until(lambda: ("impressao", "voltou") in support.reports("hostile", since), 20,
                       what="the foreign frame's print() to return")
    dialogs.check_no_dialog(3)
    events = [result for step, result in support.reports("hostile", since) if step == "impressao-evento"]
    check(not events, f"the foreign frame saw {events} around a print that was refused")


def check_backoffice(binary, app, dialogs):
    since = open_step(binary, app, "backoffice", 2)
    desktop.wait_until(lambda: ("impressao", "voltou") in support.reports("backoffice", since), 30,
                       what="the back-office page's print() to return")
    dialogs.check_no_dialog(3)
    events = [result for step, result in support.reports("backoffice", since) if step == "impressao-evento"]
    check(not events, f"the back-office page saw {events} around a print that was refused")


def check_panel_page(binary, app, dialogs):
    since = open_step(binary, app, "pagina", 3)
    dialogs.cancel(dialogs.wait_for_dialog(30))
    desktop.wait_until(lambda: ("pagina", "voltou") in support.reports("panel", since), 20,
                       what="the panel page's print() to return")
    time.sleep(1)
    events = [result for step, result in support.reports("panel", since) if step == "pagina-evento"]
    check(not events, f"the panel page saw {events} around a cancelled print")


def main():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    desktop.artifact_dir()
    # GTK's file printer writes into the application's working folder.
    folder = support.scratch_dir("printing.")
    os.chdir(folder)
    with ds.AccessibleApp(binary, args=[link("recibo")]) as app:
        dialogs = dlg.PrintDialogs(app.pid)
        check_receipt(app, dialogs, Path(folder))
        print("ok: a receipt frame of the panel's site prints itself, prepared by its beforeprint", flush=True)
        check_foreign_frame(binary, app, dialogs)
        print("ok: a frame of another site gets no print dialog", flush=True)
        check_panel_page(binary, app, dialogs)
        print("ok: the panel page gets the print dialog; a cancel gives no print events", flush=True)
        check_backoffice(binary, app, dialogs)
        print("ok: a back-office page gets no print dialog", flush=True)


if __name__ == "__main__":
    desktop.run_test(main)
