"""The tray on a real desktop: its own host shows the item, and the item's
menu works as the host sends it.

1. The application's StatusNotifierItem is registered with the desktop's own
   watcher (GNOME: the AppIndicator extension; Plasma: kded5, shown by
   plasmashell's tray; Xfce: the panel's systray plugin), which has a host,
   and the host shows it (GNOME: an indicator in the top bar). Its icon is
   the tray artwork and its menu holds "Abrir a Zelvo" and "Sair".
2. Closing the window through the desktop hides it: the application keeps
   running and the window leaves the screen.
3. "Abrir a Zelvo" brings the window back, on screen and focused.
4. "Sair" ends the application with status 0.
"""

import desktop
import desktop_integration_support as support
import real_desktop as rd
from desktop import check


def test_tray():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    with desktop.App(binary) as app:
        window = shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
        item = shell.app_tray_item(app)
        check(shell.tray_host_registered(), f"{shell.name}'s watcher says it has no tray host")
        desktop.wait_until(lambda: shell.tray_shows(item), 15, what=f"{shell.name}'s tray to show the item")
        icon = item.properties.get("IconName", "")
        check("tray" in icon, f"the tray item's icon is {icon!r}, not the tray artwork")
        labels = [entry[1] for entry in item.menu() if entry[3]]
        check(labels == ["Abrir a Zelvo", "Sair"], f"the tray menu reads {labels}")
        shell.save_screenshot("tray.png")

        shell.close(window)
        shell.wait_hidden(app, "Zelvo", what="the window to hide after a close")
        check(app.running(), "closing the window ended the application although a tray host shows it")

        item.click("Abrir a Zelvo")
        shell.window_state(app, "Zelvo", lambda w: w.visible and w.focused,
                           what="the window back on screen and focused after \"Abrir a Zelvo\"")

        item.click("Sair")
        status = support.wait_for_exit(app.process, 15, what="the application after \"Sair\"")
        check(status == 0, f"\"Sair\" ended the application with status {status}")


if __name__ == "__main__":
    desktop.run_test(test_tray)
