"""The application's dialogs read and answered through the accessibility tree
(AT-SPI on the test bed's session bus), on X11 and Wayland alike: the camera
and microphone question and GTK's print dialog. The application must run with
its accessibility bridge on (downloads_support.AccessibleApp)."""

import time

import desktop
import downloads_support as ds
from desktop import check

ALLOW = "Permitir"
BLOCK = "Bloquear"


class Dialogs:
    def __init__(self, pid):
        self.accessibility = ds.Accessibility(pid)
        self.Atspi = self.accessibility.Atspi

    def _showing(self, node):
        try:
            return node.get_state_set().contains(self.Atspi.StateType.SHOWING)
        except Exception:
            return False

    def top_levels(self, role):
        """The application's showing top-level windows of one accessible role."""
        app = self.accessibility.refresh()
        found = []
        for i in range(app.get_child_count()):
            try:
                child = app.get_child_at_index(i)
                if child is not None and child.get_role_name() == role and self._showing(child):
                    found.append(child)
            except Exception:
                continue
        return found

    def nodes(self, root, role):
        found = []
        for node in self.accessibility._walk(root):
            try:
                if node.get_role_name() == role and self._showing(node):
                    found.append(node)
            except Exception:
                continue
        return found

    def texts(self, root):
        return [node.get_name() for node in self.nodes(root, "label") if node.get_name()]

    def press(self, root, label):
        for node in self.nodes(root, "push button"):
            if node.get_name() == label:
                node.get_action_iface().do_action(0)
                return
        raise desktop.TestFailure(f"no button {label!r} in the dialog; it shows {self.texts(root)}")

    # --- The camera and microphone question ----------------------------------------

    def questions(self):
        """The texts of the questions shown now."""
        return [" ".join(self.texts(alert)) for alert in self.top_levels("alert")]

    def wait_for_question(self, timeout=20):
        alerts = desktop.wait_until(lambda: self.top_levels("alert"), timeout, interval=0.2,
                                    what="the camera and microphone question")
        return alerts[0], " ".join(self.texts(alerts[0]))

    def answer(self, expected_text, label, timeout=20):
        """Waits for the question, checks its text, presses one of its buttons."""
        alert, text = self.wait_for_question(timeout)
        check(text == expected_text, f"the question reads {text!r}, expected {expected_text!r}")
        self.press(alert, label)
        desktop.wait_until(lambda: not self.top_levels("alert"), 10, interval=0.2, what="the question to go")

    def check_no_question(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            shown = self.questions()
            check(not shown, f"a question was asked: {shown}")
            time.sleep(0.25)


# --- GTK's print dialog ------------------------------------------------------------

PRINT_TO_FILE = "Print to File"
# Where GTK's "Print to File" printer writes unless told otherwise: the
# application's working folder.
PRINTED_FILE = "output.pdf"


class PrintDialogs(Dialogs):
    def shown(self):
        return [d for d in self.top_levels("dialog") if d.get_name() == "Print"]

    def wait_for_dialog(self, timeout=20):
        return desktop.wait_until(self.shown, timeout, interval=0.2, what="the print dialog")[0]

    def check_no_dialog(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            check(not self.shown(), "a print dialog opened")
            time.sleep(0.25)

    def print_to_file(self, dialog):
        """Chooses the "Print to File" printer and prints."""
        def choose():
            for table in self.nodes(dialog, "table"):
                for cell in self.nodes(table, "table cell"):
                    if cell.get_name() == PRINT_TO_FILE:
                        grid = table.get_table_iface()
                        return grid.add_row_selection(grid.get_row_at_index(cell.get_index_in_parent()))
            return False
        desktop.wait_until(choose, 15, interval=0.3, what=f"the printer {PRINT_TO_FILE!r} in the print dialog")
        self.press(dialog, "Print")
        desktop.wait_until(lambda: not self.shown(), 15, interval=0.2, what="the print dialog to close")

    def cancel(self, dialog):
        self.press(dialog, "Cancel")
        desktop.wait_until(lambda: not self.shown(), 15, interval=0.2, what="the print dialog to close")
