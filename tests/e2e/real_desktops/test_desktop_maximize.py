"""A maximize that the desktop makes by itself is not remembered as the user's.

GNOME maximizes a window that maps larger than about 80 % of the work area.
The window-state file remembers the panel window nearly as large as the
screen, not maximized, as a user who made it so left it:

1. The application starts with that state: GNOME maximizes the window as it
   comes on screen.
2. Ended with the tray's "Sair", the file still says the window is not
   maximized, with the size the user gave it, so that it is the user's state
   that the next start restores.
"""

import json

import desktop
import desktop_integration_support as support
import real_desktop as rd
from desktop import check

SIZE = (1240, 740)


def remember_large_window(env):
    path = support.state_file(env)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({"main": {"width": SIZE[0], "height": SIZE[1], "maximized": False,
                                         "fullscreen": False, "decorated": False}}), encoding="utf-8")


def test_desktop_maximize():
    shell = rd.require_real_desktop()
    if rd.kind() != "gnome":
        desktop.skip(f"{shell.name} does not maximize a large window by itself")
    binary = desktop.app_binary()
    with desktop.App(binary, prepare=remember_large_window) as app:
        shell.window_state(app, "Zelvo", lambda w: w.visible and w.maximized, timeout=30,
                           what="GNOME to maximize the large window as it maps")
        shell.save_screenshot("maximized-by-gnome.png")
        shell.app_tray_item(app).click("Sair")
        status = support.wait_for_exit(app.process, 15, what="the application after \"Sair\"")
        check(status == 0, f"\"Sair\" ended the application with status {status}")
        state = support.read_state(app.env)
        main = (state or {}).get("main", {})
        check(main.get("maximized") is False,
              f"the desktop's maximize was remembered as the user's: {main}")
        check((main.get("width"), main.get("height")) == SIZE,
              f"the remembered size changed from {SIZE}: {main}")


if __name__ == "__main__":
    desktop.run_test(test_desktop_maximize)
