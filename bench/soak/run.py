#!/usr/bin/env python3
"""Soak benchmark: an accelerated day at the panel, and what it leaves behind.

The application opens the API console bench page (a single-page
application: demo/panel-site/panel/bench/console/) through a deep link, and
for --duration seconds (default one hour) the page and this script play a
busy day faster than life:

  - the page changes route every --route seconds (opens the next of its 240
    operations, which Swagger UI renders, and closes the one before);
  - it shows a notification and sets a new app-badge count every --notify
    seconds (a stand-in notification daemon and dock from tests/support/
    receive them on the session bus);
  - it starts a download every --download seconds (the demo site's
    /download/ route, each file with a new name);
  - this script closes the window to the tray and shows it again with the
    tray menu every --toggle seconds (hidden for half of each period).

At the start (after the page has loaded and --settle seconds) and every
--every seconds (default 10 minutes) it reads the whole process tree
(bench/process_tree.py): RSS and PSS summed, open file descriptors, and the
heap of the UI process and of the web process (the RSS of the [heap]
mapping and of the anonymous mappings: malloc's arenas and large blocks; read
from /proc/PID/smaps without stopping the process), and counts what the
peers received. At the end it prints the table and the growth from the first
reading after 10 minutes (or the second reading, in a shorter run) to the
last: the goal is at most 5 % for RSS, PSS and the heaps, and flat file
descriptors.

--quick runs three minutes, reading every minute, with everything ten times
as often, to try the benchmark out. A period of 0 (--route, --notify,
--download) leaves that activity out, to find which one a growth comes from.

Run it inside scripts/headless-desktop (X11), e.g.
  scripts/headless-desktop /usr/bin/python3 bench/soak/run.py --app build/ci/src/app/zelvo-desktop
"""

import argparse
import os
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "bench"))
import commands_support  # noqa: E402
import desktop  # noqa: E402
import desktop_integration_support as support  # noqa: E402
import process_tree as tree  # noqa: E402

# Screenshots and the stand-in peers' logs go under build/, out of the sources.
os.environ.setdefault("ZELVO_TEST_ARTIFACTS", str(REPO / "build" / "bench-artifacts"))

GROWTH_GOAL = 0.05
WARM_UP = 600.0
WEB_PROCESS = "WebKitWebProces"  # the name as /proc/PID/comm cuts it


def heap_of(root, name=None):
    """(heap KiB, anonymous KiB) of the root process or of the first process of that name."""
    pids = [root] if name is None else [p for p in tree.process_tree(root) if tree.name_of(p) == name]
    if not pids:
        return 0, 0
    try:
        return tree.heap_kb(pids[0])
    except OSError:
        return 0, 0


def reading(app, started, peers, downloads):
    memory = tree.tree_memory(app.pid)
    fds, fds_by_process = tree.open_fds(app.pid)
    ui_heap = heap_of(app.pid)
    web_heap = heap_of(app.pid, WEB_PROCESS)
    notifications, badges = peers
    return {
        "t": time.monotonic() - started,
        "rss": memory["rss"] / 1024, "pss": memory["pss"] / 1024,
        "fds": fds, "fds_by_process": fds_by_process,
        "ui_heap": ui_heap[0] / 1024, "ui_anon": ui_heap[1] / 1024,
        "web_heap": web_heap[0] / 1024, "web_anon": web_heap[1] / 1024,
        "processes": len(tree.process_tree(app.pid)),
        "notifications": len(notifications.entries()),
        "badges": len(badges.entries()),
        "downloads": len([f for f in downloads.iterdir() if not f.name.endswith(".wkdownload")]),
    }


COLUMNS = (("t", "time (s)", "{:.0f}"), ("rss", "RSS MB", "{:.1f}"), ("pss", "PSS MB", "{:.1f}"),
           ("fds", "fds", "{:d}"), ("ui_heap", "UI [heap] MB", "{:.1f}"), ("ui_anon", "UI anon MB", "{:.1f}"),
           ("web_heap", "web [heap] MB", "{:.1f}"), ("web_anon", "web anon MB", "{:.1f}"),
           ("processes", "processes", "{:d}"), ("notifications", "notified", "{:d}"),
           ("badges", "badges", "{:d}"), ("downloads", "downloads", "{:d}"), ("toggles", "hide/show", "{:d}"))


def print_table(rows):
    print("".join(f"{title:>15}" for _, title, _ in COLUMNS))
    for row in rows:
        print("".join(f"{fmt.format(row[key]):>15}" for key, _, fmt in COLUMNS), flush=True)


def print_growth(rows, warm_up):
    later = [r for r in rows if r["t"] >= warm_up - 1]
    base = later[0] if len(later) >= 2 else (rows[1] if len(rows) >= 3 else rows[0])
    last = rows[-1]
    print(f"\ngrowth from {base['t']:.0f} s to {last['t']:.0f} s (goal: at most {GROWTH_GOAL:.0%}, fds flat):")
    for key, title in (("rss", "RSS summed"), ("pss", "PSS summed"), ("ui_heap", "UI process [heap]"),
                       ("ui_anon", "UI process anonymous"), ("web_heap", "web process [heap]"),
                       ("web_anon", "web process anonymous")):
        growth = (last[key] - base[key]) / base[key] if base[key] else 0.0
        verdict = "met" if growth <= GROWTH_GOAL else "MISSED"
        print(f"  {title:24} {base[key]:8.1f} -> {last[key]:8.1f} MB  {growth:+7.1%}  {verdict}")
    verdict = "met" if last["fds"] <= base["fds"] else "MISSED"
    print(f"  {'file descriptors':24} {base['fds']:8d} -> {last['fds']:8d}     {last['fds'] - base['fds']:+d}  {verdict}")
    print(f"  fds by process at the end: {last['fds_by_process']}")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True, help="the application binary")
    parser.add_argument("--duration", type=float, default=3600.0, help="length of the day (s)")
    parser.add_argument("--every", type=float, default=600.0, help="time between readings (s)")
    parser.add_argument("--route", type=float, default=5.0, help="seconds between route changes")
    parser.add_argument("--notify", type=float, default=1.0, help="seconds between notifications and badges")
    parser.add_argument("--download", type=float, default=180.0, help="seconds between downloads")
    parser.add_argument("--toggle", type=float, default=60.0, help="seconds between two closes to the tray")
    parser.add_argument("--settle", type=float, default=20.0, help="rest after the page has loaded (s)")
    parser.add_argument("--quick", action="store_true", help="a three-minute day, read every minute")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for the application")
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()
    if args.quick:
        args.duration, args.every, args.settle = 180.0, 60.0, 5.0
        args.route, args.download, args.toggle = 2.0, 30.0, 10.0
    return args


def main():
    args = parse_args()
    desktop.require_test_bed()
    if desktop.on_wayland():
        desktop.skip("the soak benchmark reads windows from an X server")
    if not os.access(args.app, os.X_OK):
        print(f"soak benchmark: {args.app} is not an executable; build it first", file=sys.stderr)
        return 2
    link = (f"zelvo://panel/bench/console/index.html?rotas={args.route:g}&avisos={args.notify:g}"
            f"&baixar={args.download:g}")
    load = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    print(f"soak benchmark: {link}; {args.duration:g} s, a reading every {args.every:g} s, hide/show every "
          f"{args.toggle:g} s; load average {load}", flush=True)
    env = dict(item.split("=", 1) for item in args.env)
    rows = []
    with support.TrayWatcher(desktop.artifact_dir()) as watcher, \
            commands_support.notification_daemon() as notifications, \
            commands_support.launcher_entry_watcher() as badges, \
            desktop.App(args.app, [link], env=env) as app:
        desktop.wait_for_request("/painted", since=app.started_at, timeout=args.timeout)
        window = app.wait_for_window(support.PANEL_TITLE, timeout=args.timeout)
        item = support.TrayItem(watcher.wait_for_item(args.timeout))
        time.sleep(args.settle)
        started = time.monotonic()
        toggles = 0
        hidden = False
        next_reading = 0.0
        next_toggle = args.toggle / 2
        print_header = True
        while True:
            now = time.monotonic() - started
            if now >= next_reading:
                row = reading(app, started, (notifications, badges), app.downloads)
                row["toggles"] = toggles
                rows.append(row)
                if print_header:
                    print("".join(f"{title:>15}" for _, title, _ in COLUMNS))
                    print_header = False
                print("".join(f"{fmt.format(row[key]):>15}" for key, _, fmt in COLUMNS), flush=True)
                next_reading += args.every
                if next_reading > args.duration + 1:
                    break
            if now >= next_toggle:
                if hidden:
                    item.click("Abrir a Zelvo")
                    support.wait_mapped(window, what="the panel window after \"Abrir a Zelvo\"")
                else:
                    support.request_close(window)
                    support.wait_unmapped(window, what="the panel window after a close request")
                    toggles += 1
                hidden = not hidden
                next_toggle += args.toggle / 2
            if not app.running():
                print(f"soak benchmark: the application ended:\n{app.output()[-2000:]}", file=sys.stderr)
                return 1
            time.sleep(max(0.05, min(next_reading, next_toggle) - (time.monotonic() - started)))
        reloads = [r for r in desktop.requests("panel", app.started_at) if r.path == "/ready"]
        criticals = app.criticals()
    print("\n== the day ==")
    print_table(rows)
    print_growth(rows, WARM_UP if args.duration > WARM_UP else 0.0)
    print(f"  page loads: {len(reloads)} (1 means the page was never reloaded); criticals logged: {len(criticals)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
