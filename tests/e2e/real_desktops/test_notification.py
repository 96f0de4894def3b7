"""A page's notification on a real desktop's own notification server, and a
click on it.

The page (demo/panel-site/panel/e2e/notification.html) shows "Nova venda" /
"Pedido 42 — R$ 10,00" when it loads.

1. The desktop's server shows it as the application's, with the texts the
   page wrote and an icon: GNOME Shell's message tray holds it; dunst (Xfce)
   has it, with the icon it drew; Plasma shows its popup.
2. With the panel window hidden (closed to the tray), a click on the
   notification brings the window back, on screen and focused (GNOME: the
   banner's activation; dunst: its default action, as a middle click does).
   Plasma takes no input from the test bed: there only the popup is checked.
"""

import desktop
import real_desktop as rd
from commands_support import panel_page_link
from desktop import check, wait_until

SUMMARY, BODY = "Nova venda", "Pedido 42 — R$ 10,00"


def ours(shell):
    return [n for n in shell.notifications() if n.summary == SUMMARY]


def test_notification():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    rd.install_desktop_entry(binary)
    with desktop.App(binary, args=(panel_page_link("notification.html"),)) as app:
        shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
        kind = rd.kind()
        if kind == "plasma":
            wait_until(lambda: shell.notifications(), 30, what="Plasma's notification popup")
            shell.save_screenshot("notification.png")
            return
        if kind == "gnome":
            note = wait_until(lambda: (ours(shell) or [None])[0], 30, what="the notification in GNOME's message tray")
            check(note.body == BODY, f"the notification's body reads {note.body!r}")
            check(note.icon, f"GNOME shows the notification without an icon: {note}")
            shell.save_screenshot("notification.png")
            shell.close(shell.app_windows(app, "Zelvo")[0])
            shell.wait_hidden(app, "Zelvo", what="the window to hide after a close")
            shell.click_notification(note)
        else:
            wait_until(lambda: shell.displayed_notifications() > 0, 30, what="dunst to show the notification")
            shell.save_screenshot("notification.png")
            shell.close(shell.app_windows(app, "Zelvo")[0])
            shell.wait_hidden(app, "Zelvo", what="the window to hide after a close")
            shell.click_notification()
            note = wait_until(lambda: (ours(shell) or [None])[0], 15, what="the notification in dunst's history")
            check(note.body == BODY, f"the notification's body reads {note.body!r}")
            check(note.app_name == "Zelvo", f"dunst names the sender {note.app_name!r}")
            check(note.icon, f"dunst shows the notification without an icon: {note}")
        shell.window_state(app, "Zelvo", lambda w: w.visible and w.focused,
                           what="the window back and focused after a click on the notification")


if __name__ == "__main__":
    desktop.run_test(test_notification)
