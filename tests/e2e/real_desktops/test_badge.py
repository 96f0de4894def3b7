"""The unread counter on the desktop's own dock or task manager.

Plank (Xfce) and Plasma's task manager draw LauncherEntry counts on the
icon of the application's desktop entry; stock GNOME draws none. The desktop
entry is installed where the desktop looks and pinned to plank; the page
(demo/panel-site/panel/e2e/badge.html) sets the counter from its address.

1. With the counter at 7, the pixels of the application's icon on the dock
   or task manager change (the count is drawn over it).
2. Cleared, the icon looks as it did before.
"""

import time

import desktop
import real_desktop as rd
from commands_support import panel_page_link
from desktop import check

# Fewer differing pixels than this are noise (the clock, a cursor blink).
DRAWN = 40


def differing(a, b, box):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if desktop.colour_distance(a.pixel(x, y), b.pixel(x, y)) > 48)


def icon_box(shell, app):
    """Where the desktop draws the application's icon: plank's dock window,
    or the task manager's part of Plasma's bottom panel."""
    if rd.kind() == "xfce":
        dock = [w for w in shell.windows() if w.title == "plank"]
        check(dock, "plank shows no dock window")
        d = dock[0]
        return (d.x, d.y, d.x + d.width, min(d.y + d.height, desktop.screen_size()[1]))
    width, height = desktop.screen_size()
    _, ay, _, ah = shell.work_area()
    return (0, ay + ah, width // 2, height)


def settled(predicate, timeout=10):
    """Whether `predicate` comes true within `timeout` seconds: a dock on a
    loaded machine takes its time to redraw."""
    try:
        return desktop.wait_until(predicate, timeout, interval=0.5, what="the dock to redraw")
    except desktop.TestFailure:
        return False


def set_counter(binary, env, value):
    page = "badge.html" + (f"?contador={value}" if value is not None else "")
    since = time.monotonic()
    launcher = desktop.App(binary, args=[panel_page_link(page)], env=env, fresh_profile=False).start()
    check(launcher.process.wait(30) == 0, f"the later launch with {page} failed: {launcher.output()[-1000:]}")
    desktop.wait_until(lambda: [r for r in desktop.requests(since=since) if "passo=contador" in r.target],
                       30, what=f"the page to set the counter ({page})")


def test_badge():
    shell = rd.require_real_desktop()
    binary = desktop.app_binary()
    entry = rd.install_desktop_entry(binary)
    if rd.kind() == "xfce":
        # plank keeps no count for an application it does not show yet.
        unpinned = shell.screenshot()
        if rd.pin_to_plank(entry):
            desktop.wait_until(lambda: differing(unpinned, shell.screenshot(), icon_box(shell, None)) > DRAWN,
                               15, what="plank to show the pinned entry")
    with desktop.App(binary, args=(panel_page_link("badge.html"),)) as app:
        shell.wait_for_window(app, "Zelvo", predicate=lambda w: w.visible)
        time.sleep(2.0)
        box = icon_box(shell, app)
        before = shell.screenshot()
        set_counter(binary, app.env, 7)
        changed = settled(lambda: differing(before, shell.screenshot(), box) > DRAWN)
        shell.screenshot().save(desktop.artifact_dir() / "counter-7.png")
        check(changed, f"{shell.name} drew no counter: {differing(before, shell.screenshot(), box)} pixels "
                       f"changed in {box}")
        set_counter(binary, app.env, None)
        cleared = settled(lambda: differing(before, shell.screenshot(), box) <= DRAWN)
        check(cleared, f"the cleared counter is still drawn: {differing(before, shell.screenshot(), box)} "
                       f"pixels differ in {box}")


if __name__ == "__main__":
    desktop.run_test(test_badge)
