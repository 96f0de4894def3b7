"""A page that floods the desktop commands, in the real application.

The panel window opens demo/panel-site/panel/e2e/flood.html, which makes
10,000 notifications and 100,000 badge updates as fast as it can, then sets
one last badge value. Every call must be answered; the notification daemon
may see no more than the window's burst of ten plus one a second of the
flood; the notifications past the limit are refused with the limit's own
text; and the last badge signal the dock sees carries the last value.
"""

import json
import math
import time

import commands_support as support
import desktop
from desktop import check

NOTIFICATIONS = 10000
BADGE_UPDATES = 100000
BURST = 10
LIMIT_TEXT = "limite de notificações excedido"


def check_notifications(figures, daemon):
    answered = figures["mostrados"] + figures["recusados"]
    check(answered == NOTIFICATIONS,
          f"{NOTIFICATIONS} notifications were made, {answered} ended with show or error: {figures}")
    check(LIMIT_TEXT in figures["textoDaRecusa"],
          f"a notification past the limit should be refused with {LIMIT_TEXT!r}, "
          f"it got {figures['textoDaRecusa']!r}")
    # Every admitted call reaches the daemon while the flood lasts; one more
    # second covers the extra call the page makes to read the refusal text.
    allowed = BURST + math.floor(figures["segundosDosAvisos"]) + 1
    shown = daemon.entries()
    check(BURST <= len(shown) <= allowed,
          f"the daemon got {len(shown)} notifications in a flood of {figures['segundosDosAvisos']:.2f} s, "
          f"expected between {BURST} and {allowed}")
    check(figures["mostrados"] == len(shown) or figures["mostrados"] + 1 == len(shown),
          f"the page saw {figures['mostrados']} notifications shown, the daemon got {len(shown)}")


def check_badge(figures, watcher):
    check(figures["contadoresRespondidos"] == BADGE_UPDATES and figures["contadoresOk"] == BADGE_UPDATES,
          f"every badge update should be answered with success: {figures}")
    check(figures["ultimo"] == "ok", f"the last badge update ended with {figures['ultimo']!r}")
    last = figures["ultimoContador"]

    def settled():
        updates = watcher.entries()
        return updates if updates and updates[-1]["properties"].get("count") == last else None

    updates = desktop.wait_until(settled, 10, what=f"a last Update signal with the count {last}")
    # Nothing may come after it: the last value is the one that stays.
    time.sleep(0.5)
    final = watcher.entries()
    check(final[-1]["properties"].get("count") == last and final[-1]["properties"].get("count-visible") is True,
          f"the dock's last badge is {final[-1]['properties']}, expected the count {last}")
    # Coalesced: far fewer signals than updates (at most one per 16 ms after a
    # short burst, over the flood's length).
    bound = 4 + math.ceil(figures["segundos"] * 1000 / 16) + 2
    check(len(updates) <= bound,
          f"{BADGE_UPDATES + 1} badge updates in {figures['segundos']:.2f} s gave {len(updates)} Update signals, "
          f"expected at most {bound}")


def test_flood():
    desktop.require_test_bed()
    binary = desktop.app_binary()
    with support.launcher_entry_watcher() as watcher, support.notification_daemon() as daemon:
        with desktop.App(binary, args=[support.panel_page_link("flood.html")]) as app:
            text = support.wait_for_report("enxurrada", since=app.started_at, timeout=120)
            figures = json.loads(text)
            check("erro" not in figures, f"the flood page failed: {figures}")
            print(f"flood: {figures}", flush=True)
            check_notifications(figures, daemon)
            check_badge(figures, watcher)
            app.check_no_criticals()


if __name__ == "__main__":
    desktop.run_test(test_flood)
