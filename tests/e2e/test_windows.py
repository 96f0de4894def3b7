"""The panel and back-office windows, new windows and downloads, seen from X.

One run of the application, started on the test page of the panel site,
goes through:
  * a back-office link in the panel: a window titled "Backoffice Zelvo" (then
    the page's own title) comes up at the panel window's place and size, and
    the panel window is unmapped;
  * a panel link in the back-office page: the panel window is mapped again at
    the back-office window's place and size, on the page it had, and the
    back-office window is unmapped;
  * the back-office link again: the same back-office window comes back on the
    page loaded anew, and no second window appears;
  * a link to the back-office home: the back-office window comes forward on
    the page it showed, without loading anything;
  * window.open with width=500,height=400 after a click: a window titled after
    the opened page and its origin, with a 500x400 client area;
  * a target=_blank link to a foreign site: handed to the default URL handler
    (a recorder), no window;
  * downloads: the file lands in the private Downloads folder, the same name
    again becomes "name (1).ext", each success gives one "Download concluído"
    notification and a download that breaks off gives none;
  * a close request on the panel window: the window is unmapped (minimized,
    since no tray host runs here), its page reports itself hidden and the
    application keeps running.
"""

import time

import desktop
import windows_support as ws
from desktop import check

BACKOFFICE_FIRST_TITLE = "Backoffice Zelvo"
DOWNLOAD_TEXT = "Relatório de demonstração da Zelvo.\n"
DOWNLOAD_TITLE = "Download concluído"
DOWNLOAD_BODY = "O arquivo está na pasta Downloads."


def wait_for_map_state(window, state, what, timeout=10):
    desktop.wait_until(lambda: window.map_state() == state, timeout,
                       what=f"{what} (map state {state}; now {window.map_state()})")


def place(window, x, y, width, height):
    """Moves and resizes a window and waits until X reports that geometry."""
    window.resize(width, height)
    window.move(x, y)
    return window.wait_for_geometry(lambda g: (g.x, g.y, g.width, g.height) == (x, y, width, height),
                                    timeout=10, what=f"the window at {width}x{height}+{x}+{y}")


def new_app_window(app, known_ids, what, timeout=30):
    def found():
        fresh = [w for w in app.windows() if w.id not in known_ids]
        return fresh[0] if fresh else None
    return desktop.wait_until(found, timeout, interval=0.05, what=what)


def check_backoffice_takes_over(app, panel):
    panel_place = place(panel, 160, 110, 1100, 700)
    since = time.monotonic()
    ws.click(panel, ws.PANEL_BACKOFFICE_LINK)

    backoffice = new_app_window(app, {panel.id}, "a new window after the back-office link")
    # The page answers after two seconds, so the window must carry its own
    # title first.
    check(backoffice.title == BACKOFFICE_FIRST_TITLE,
          f"the back-office window came up titled {backoffice.title!r}, expected {BACKOFFICE_FIRST_TITLE!r}")
    retitled = desktop.wait_until(lambda: app.windows(ws.BACKOFFICE_TEST_TITLE), 20,
                                  what=f"the back-office window to take its page's title "
                                       f"{ws.BACKOFFICE_TEST_TITLE!r}")
    check([w.id for w in retitled] == [backoffice.id],
          f"the page's title is on windows {retitled}, not on the back-office window {backoffice.hex_id}")
    ws.wait_for_report("backoffice", since, carregada="1")
    check(any(r.path == ws.BACKOFFICE_TEST_PATH for r in desktop.requests("backoffice", since)),
          "the back-office window did not load the linked back-office page")

    wait_for_map_state(panel, "IsUnMapped", "the panel window to be hidden")
    geometry = backoffice.wait_for_geometry(lambda g: g == panel_place, timeout=10,
                                            what=f"the back-office window at the panel's place {panel_place}")
    check(geometry == panel_place, f"back-office window at {geometry}, panel was at {panel_place}")
    check(backoffice.map_state() == "IsViewable", "the back-office window is not mapped")
    # A hidden window's page knows it is hidden.
    ws.wait_for_report("panel", since, visibilidade="hidden")
    # The panel itself did not navigate to the back-office page.
    check(not any(r.path == ws.BACKOFFICE_TEST_PATH for r in desktop.requests("panel", since)),
          "the back-office page was requested from the panel origin")
    return backoffice


def check_panel_takes_back(app, panel, backoffice):
    backoffice_place = place(backoffice, 320, 180, 1000, 640)
    since = time.monotonic()
    ws.click(backoffice, ws.BACKOFFICE_PANEL_LINK)

    wait_for_map_state(panel, "IsViewable", "the panel window to come back")
    geometry = panel.wait_for_geometry(lambda g: g == backoffice_place, timeout=10,
                                       what=f"the panel window at the back-office window's place {backoffice_place}")
    check(geometry == backoffice_place, f"panel window at {geometry}, back-office was at {backoffice_place}")
    wait_for_map_state(backoffice, "IsUnMapped", "the back-office window to be hidden")
    ws.wait_for_report("panel", since, visibilidade="visible")
    # The link named the panel URL itself: the panel keeps the page it had.
    reloaded = [r for r in desktop.requests("panel", since) if r.path in ("/panel", ws.PANEL_TEST_PATH)]
    check(not reloaded, f"the panel window reloaded a page on its return: {reloaded}")
    check(not any(r.path == "/panel" for r in desktop.requests("backoffice", since)),
          "the back-office window navigated to the panel link itself")


def check_backoffice_comes_back(app, panel, backoffice):
    since = time.monotonic()
    ws.click(panel, ws.PANEL_BACKOFFICE_LINK)
    wait_for_map_state(backoffice, "IsViewable", "the hidden back-office window to come back")
    wait_for_map_state(panel, "IsUnMapped", "the panel window to be hidden again")
    # The same window, on the linked page loaded anew; no second window.
    desktop.wait_for_request(ws.BACKOFFICE_TEST_PATH, origin="backoffice", since=since, timeout=15)
    ws.wait_for_report("backoffice", since, carregada="1")
    others = [w for w in app.windows() if w.id != backoffice.id]
    check(not others, f"a second back-office link opened another window: {others}")


def check_backoffice_home_keeps_page(app, panel, backoffice):
    since = time.monotonic()
    ws.click(panel, ws.PANEL_BACKOFFICE_HOME_LINK)
    wait_for_map_state(backoffice, "IsViewable", "the back-office window to come forward for its home link")
    wait_for_map_state(panel, "IsUnMapped", "the panel window to be hidden for the back-office home link")
    # Give a wrong navigation the time to reach the server before looking.
    time.sleep(1.0)
    loaded = [r.target for r in desktop.requests("backoffice", since) if r.path != ws.REPORT_PATH]
    check(not loaded, f"the back-office home link made the back-office window load {loaded}; "
                      f"it should come forward on the page it showed")
    titles = [w.title for w in app.windows() if w.id == backoffice.id]
    check(titles == [ws.BACKOFFICE_TEST_TITLE],
          f"the back-office window is titled {titles}, expected it to keep {ws.BACKOFFICE_TEST_TITLE!r}")


def check_sized_popup(app, panel):
    known = {w.id for w in app.windows()}
    since = time.monotonic()
    ws.click(panel, ws.PANEL_POPUP_BUTTON)
    ws.wait_for_report("panel", since, janela="aberta")
    title = ws.popup_title(ws.POPUP_TITLE, ws.panel_origin())
    popup = desktop.wait_until(lambda: [w for w in app.windows(title) if w.id not in known], 20,
                               what=f"a window titled {title!r}")[0]
    geometry = popup.wait_for_geometry(lambda g: g.size == (500, 400), timeout=10,
                                       what="the new window's client area to be 500x400")
    check(geometry.size == (500, 400), f"the new window's client area is {geometry.size}")
    # A popup is closed for real: its window goes away.
    ws.close_request(popup)
    desktop.wait_until(lambda: popup.id not in {w.id for w in desktop.top_level_windows()}, 10,
                       what="the popup window to close")


def check_foreign_blank_link(app, panel):
    known = {w.id for w in app.windows()}
    ws.click(panel, ws.PANEL_FOREIGN_LINK)
    desktop.wait_until(lambda: ws.FOREIGN_URL in app.opened_urls(), 15,
                       what=f"the URL recorder to receive {ws.FOREIGN_URL}")
    # Give a wrongly created window the time to be mapped before counting.
    time.sleep(1.0)
    extra = [w for w in app.windows() if w.id not in known]
    check(not extra, f"the foreign link opened a window in the application: {extra}")
    check(app.opened_urls() == [ws.FOREIGN_URL],
          f"the URL recorder got {app.opened_urls()}, expected only {ws.FOREIGN_URL}")


def download_notifications(daemon):
    return [n for n in daemon.notifications() if n["summary"] == DOWNLOAD_TITLE]


def check_downloads(app, panel, daemon):
    downloads = app.downloads
    expected_names = [ws.DOWNLOAD_NAME, "relatorio-e2e (1).txt"]
    for count, name in enumerate(expected_names, start=1):
        ws.click(panel, ws.PANEL_DOWNLOAD_LINK)
        desktop.wait_until(lambda: len(download_notifications(daemon)) >= count, 30,
                           what=f"download notification number {count}")
        # The notification comes once the file is complete.
        path = downloads / name
        check(path.is_file(), f"download {count} is not at {path}; the folder holds "
                              f"{sorted(p.name for p in downloads.iterdir())}")
        check(path.read_text(encoding="utf-8").startswith(DOWNLOAD_TEXT),
              f"{path} does not hold the served file")
    notes = download_notifications(daemon)
    check(all(n["body"] == DOWNLOAD_BODY for n in notes),
          f"the download notifications do not say {DOWNLOAD_BODY!r}: {notes}")

    # The broken download gives no notification. To know that it has ended,
    # a good download follows it; its notification must be the only new one.
    since = time.monotonic()
    ws.click(panel, ws.PANEL_BROKEN_DOWNLOAD_LINK)
    desktop.wait_for_request(ws.BROKEN_DOWNLOAD_PATH, since=since, timeout=15)
    # The server cuts the connection 0.3 s into the answer.
    time.sleep(2.0)
    check(len(download_notifications(daemon)) == 2,
          f"a broken download gave a notification: {download_notifications(daemon)}")
    ws.click(panel, ws.PANEL_DOWNLOAD_LINK)
    desktop.wait_until(lambda: len(download_notifications(daemon)) >= 3, 30,
                       what="the third download notification")
    check((downloads / "relatorio-e2e (2).txt").is_file(),
          f"the third good download is not at relatorio-e2e (2).txt; the folder holds "
          f"{sorted(p.name for p in downloads.iterdir())}")
    time.sleep(1.0)
    notes = download_notifications(daemon)
    check(len(notes) == 3, f"expected 3 download notifications (two good downloads, a broken one, "
                           f"a good one), got {len(notes)}: {notes}")


def check_close_hides(app, panel):
    since = time.monotonic()
    ws.close_request(panel)
    wait_for_map_state(panel, "IsUnMapped", "the panel window to be hidden by its close request")
    ws.wait_for_report("panel", since, visibilidade="hidden")
    # The window still exists (minimized, with no tray host to hide it in; not
    # destroyed) and the process runs on.
    time.sleep(1.0)
    check(app.running(), f"the application exited after the panel window's close request: "
                         f"status {app.process.returncode}")
    check(panel.map_state() == "IsUnMapped", "the panel window came back by itself")


def test_windows():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    log_dir = desktop.artifact_dir()
    with ws.FakeNotificationDaemon(log_dir / "notifications.log") as daemon, \
            ws.RecordingApp(binary, args=[ws.PANEL_TEST_LINK]) as app:
        panel = app.wait_for_window("Zelvo")
        ws.wait_for_report("panel", app.started_at, carregada="1", timeout=30)
        ws.rest_pointer()

        started = time.monotonic()

        def step(name, check_step, *args):
            result = check_step(*args)
            print(f"ok: {name} ({time.monotonic() - started:.1f} s)", flush=True)
            return result

        backoffice = step("back-office takes the panel's place", check_backoffice_takes_over, app, panel)
        step("panel takes the back-office window's place", check_panel_takes_back, app, panel, backoffice)
        step("a second back-office link reuses the hidden window", check_backoffice_comes_back, app, panel,
             backoffice)
        step("panel comes back again", check_panel_takes_back, app, panel, backoffice)
        step("the back-office home link keeps the back-office page", check_backoffice_home_keeps_page, app,
             panel, backoffice)
        step("panel comes back a third time", check_panel_takes_back, app, panel, backoffice)
        step("window.open with a size", check_sized_popup, app, panel)
        step("foreign target=_blank link", check_foreign_blank_link, app, panel)
        step("downloads and their notifications", check_downloads, app, panel, daemon)
        step("close request hides the panel", check_close_hides, app, panel)


if __name__ == "__main__":
    desktop.run_test(test_windows)
