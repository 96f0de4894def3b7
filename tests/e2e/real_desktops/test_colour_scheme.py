"""The tray icon follows the desktop's own colour-scheme switch.

The desktop's switch (GNOME's and Xfce's color-scheme setting, read by their
desktop portal; Plasma's colour scheme, applied with plasma-apply-colorscheme)
reaches the application through the desktop portal's Settings:

1. on the light scheme the tray item shows the dark artwork;
2. switched to dark, the item changes to the light artwork;
3. switched back, to the dark one again.
"""

import desktop
import desktop_integration_support as support
import real_desktop as rd
from desktop import wait_until


def icon_name(item):
    return support.TrayItem(item.record).properties.get("IconName", "")


def test_colour_scheme():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    shell.set_dark(False)
    try:
        with desktop.App(binary) as app:
            shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
            item = shell.app_tray_item(app)
            wait_until(lambda: icon_name(item).endswith("-dark-symbolic"), 15,
                       what=f"the dark tray artwork on a light desktop (the icon is {icon_name(item)!r})")
            shell.set_dark(True)
            wait_until(lambda: icon_name(item).endswith("-light-symbolic"), 15,
                       what=f"the light tray artwork once the desktop turned dark (the icon is {icon_name(item)!r})")
            shell.save_screenshot("dark.png")
            shell.set_dark(False)
            wait_until(lambda: icon_name(item).endswith("-dark-symbolic"), 15,
                       what=f"the dark tray artwork once the desktop turned light again")
    finally:
        shell.set_dark(False)


if __name__ == "__main__":
    desktop.run_test(test_colour_scheme)
