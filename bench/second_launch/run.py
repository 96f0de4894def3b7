#!/usr/bin/env python3
"""Second-launch benchmark: how fast a later launch reaches the running copy.

One copy of the application runs (--primary, the first --second binary by
default) with its panel window loaded. Then, again and again, a later launch
is started and timed, in two kinds:

  raise   the panel window is hidden first (a close request hides it); then
          `zelvo-desktop` with no arguments is started. Figures: exec → the
          panel window is mapped and the active window again (its MapNotify
          and the window manager's _NET_ACTIVE_WINDOW, read through GDK every
          millisecond), and how long the later process lived (exec → exit);
  link    `zelvo-desktop zelvo://panel/bench/second-launch?n=<i>` is started.
          Figures: exec → the demo site logs the panel's request for that
          page (both clocks are CLOCK_MONOTONIC), and the process lifetime.

Every --second NAME=BINARY is a build whose later launch is timed, side by
side in one run, alternating (rotating which goes first). `--floor` adds
`gdbus call`, a small GIO program that makes the same D-Bus call
(org.freedesktop.Application Activate / Open) and nothing else: the least a
later launch can cost on this machine.

Run it inside scripts/headless-desktop (it needs the window manager), e.g.
  scripts/headless-desktop /usr/bin/python3 bench/second_launch/run.py \\
      --second app=build/ci/src/app/zelvo-desktop --floor
or through the build target `bench_second_launch`.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import desktop  # noqa: E402
import desktop_integration_support as support  # noqa: E402

APP_ID = support.APP_ID
OBJECT_PATH = "/" + APP_ID.replace(".", "/").replace("-", "_")
LINK_PAGE = "/panel/bench/second-launch"
POLL_SECONDS = 0.001

# Goals on an idle machine, in seconds.
RAISE_GOAL = 0.150
LIFETIME_GOAL = 0.100
LINK_GOAL = 0.200


class WindowWatch:
    """Whether the panel window is mapped and active, read through GDK.

    The window manager may leave _NET_ACTIVE_WINDOW on a window it has just
    unmapped, so "raised" needs both: the window's own MapNotify (the watch
    selects structure events on it) and _NET_ACTIVE_WINDOW naming it (one X
    round trip per read).
    """

    def __init__(self, xid):
        import gi
        gi.require_version("Gdk", "3.0")
        gi.require_version("GdkX11", "3.0")
        from gi.repository import Gdk, GdkX11, GLib
        Gdk.init([])
        self.Gdk, self.GLib, self.xid = Gdk, GLib, xid
        display = Gdk.Display.get_default()
        desktop.check(display is not None, "GDK cannot open the display")
        self.screen = display.get_default_screen()
        self.window = GdkX11.X11Window.foreign_new_for_display(display, xid)
        self.window.set_events(self.window.get_events() | Gdk.EventMask.STRUCTURE_MASK)
        display.sync()  # the selection reaches the X server before anything is timed
        self.mapped = True
        Gdk.Event.handler_set(self._on_event)

    def _on_event(self, event):
        if event.get_window() == self.window:
            if event.type == self.Gdk.EventType.MAP:
                self.mapped = True
            elif event.type == self.Gdk.EventType.UNMAP:
                self.mapped = False

    def pump(self):
        context = self.GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def raised(self):
        self.pump()
        if not self.mapped:
            return False
        active = self.screen.get_active_window()
        return active is not None and active.get_xid() == self.xid


class Launcher:
    """How one build (or the gdbus floor) makes a later launch."""

    def __init__(self, name, binary=None):
        self.name = name
        self.binary = binary

    def command(self, link=None):
        if self.binary:
            return [self.binary] + ([link] if link else [])
        base = ["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", OBJECT_PATH, "--method"]
        if link:
            return base + ["org.freedesktop.Application.Open", f"['{link}']", "{}"]
        return base + ["org.freedesktop.Application.Activate", "{}"]


def spawn(command, env):
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return process, started


def wait_exit(process, started, timeout=30):
    """The lifetime of a process, polled every millisecond."""
    deadline = started + timeout
    while process.poll() is None:
        if time.monotonic() > deadline:
            process.kill()
            process.wait()
            raise desktop.TestFailure(f"{process.args[0]} did not end within {timeout} s")
        time.sleep(POLL_SECONDS)
    ended = time.monotonic()
    if process.returncode != 0:
        raise desktop.TestFailure(f"{' '.join(process.args)} ended with status {process.returncode}")
    return ended - started


def time_raise(launcher, app, window, watch, timeout=30):
    support.request_close(window)
    support.wait_unmapped(window, what="the panel window after a close request")
    time.sleep(0.3)
    watch.pump()
    desktop.check(not watch.mapped, "the watch missed the panel window's unmap")
    process, started = spawn(launcher.command(), app.env)
    raised = lifetime = None
    deadline = started + timeout
    while raised is None or lifetime is None:
        now = time.monotonic()
        if raised is None and watch.raised():
            raised = now - started
        if lifetime is None and process.poll() is not None:
            lifetime = wait_exit(process, started)
        if now > deadline:
            raise desktop.TestFailure(f"{launcher.name}: the panel window was not raised within {timeout} s")
        time.sleep(POLL_SECONDS)
    return raised, lifetime


def time_link(launcher, app, number, timeout=30):
    target = f"{LINK_PAGE}?n={number}"
    link = f"zelvo://panel/bench/second-launch?n={number}"
    process, started = spawn(launcher.command(link), app.env)
    lifetime = wait_exit(process, started)
    request = support.wait_for_target(target, since=started, timeout=timeout)
    return request.time - started, lifetime


def median(values):
    return statistics.median(values) if values else float("nan")


def print_report(results, launchers, runs):
    print(f"\n== medians of {runs} later launches of each kind, in ms ==")
    names = [l.name for l in launchers]
    first = names[0]
    print(f"{'':34}" + "".join(f"{n:>12}" for n in names) + "".join(f"{first + '/' + n:>18}" for n in names[1:]))
    rows = (("raise", "exec -> window raised"), ("raise_life", "process lifetime (no argument)"),
            ("link", "exec -> the panel's request"), ("link_life", "process lifetime (link)"))
    table = {}
    for key, title in rows:
        values = [median(results[n][key]) * 1000 for n in names]
        table[key] = dict(zip(names, values))
        ratios = [f"{values[0] / v:.2f}" if v else "-" for v in values[1:]]
        print(f"{title:34}" + "".join(f"{v:>12.1f}" for v in values) + "".join(f"{r:>18}" for r in ratios))
    for key, title in rows:
        for n in names:
            spread = sorted(results[n][key])
            print(f"  {title} of {n}: min {spread[0] * 1000:.1f}, max {spread[-1] * 1000:.1f} ms")
    print(f"\ngoals for {first} (on an idle machine):")
    lifetime = max(table["raise_life"][first], table["link_life"][first])
    for title, value, goal in (("exec -> window raised", table["raise"][first], RAISE_GOAL),
                               ("process lifetime", lifetime, LIFETIME_GOAL),
                               ("exec -> the panel's request", table["link"][first], LINK_GOAL)):
        print(f"  {title} <= {goal * 1000:.0f} ms: {value:.1f} ms, {'met' if value <= goal * 1000 else 'MISSED'}")


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--second", action="append", required=True, metavar="NAME=BINARY",
                        help="a build whose later launch is timed; the first one names the goals")
    parser.add_argument("--primary", help="the running copy (default: the first --second binary)")
    parser.add_argument("--floor", action="store_true", help="also time `gdbus call` making the same call")
    parser.add_argument("--runs", type=int, default=15, help="later launches of each kind per build")
    args = parser.parse_args()

    desktop.require_test_bed()
    launchers = []
    for item in args.second:
        name, binary = item.split("=", 1)
        if not os.access(binary, os.X_OK):
            print(f"second-launch benchmark: {binary} is not an executable; build it first", file=sys.stderr)
            return 2
        launchers.append(Launcher(name, binary))
    if args.floor:
        launchers.append(Launcher("gdbus"))
    primary = args.primary or launchers[0].binary
    print(f"second-launch benchmark: running copy {primary}; load average {load_average()}", flush=True)

    results = {l.name: {"raise": [], "raise_life": [], "link": [], "link_life": []} for l in launchers}
    with desktop.App(primary) as app:
        window = app.wait_for_window(support.PANEL_TITLE)
        desktop.wait_for_request("/ready", since=app.started_at)
        watch = WindowWatch(window.id)
        time.sleep(1.0)
        number = 0
        for run in range(args.runs):
            shift = run % len(launchers)
            for launcher in launchers[shift:] + launchers[:shift]:
                raised, life = time_raise(launcher, app, window, watch)
                results[launcher.name]["raise"].append(raised)
                results[launcher.name]["raise_life"].append(life)
                time.sleep(0.3)
                number += 1
                reached, life = time_link(launcher, app, number)
                results[launcher.name]["link"].append(reached)
                results[launcher.name]["link_life"].append(life)
                time.sleep(0.3)
                if not app.running():
                    raise desktop.TestFailure(f"the running copy ended:\n{app.output()[-2000:]}")
        check_one_copy(primary, app)
    print_report(results, launchers, args.runs)
    print(f"\nload average at the end: {load_average()}")
    return 0


def check_one_copy(binary, app):
    copies = support.app_processes(binary, app.env)
    desktop.check(copies == [app.pid], f"expected only the running copy {app.pid}, found {copies}")


if __name__ == "__main__":
    try:
        sys.exit(main())
    except desktop.TestFailure as failure:
        print(f"second-launch benchmark failed: {failure}", file=sys.stderr)
        sys.exit(1)
