#!/usr/bin/env python3
"""Hidden-app benchmark: what the application costs while its window is hidden.

A tray app spends most of the day hidden. This benchmark loads the same page
in each program, then, side by side in one run:

  app          the application: its window closed to the tray (a close
               request, as the window's close button sends), then shown again
               with the tray menu's "Abrir a Zelvo" (a stand-in status
               notifier watcher from tests/support/ hosts the tray item)
  bare         a bare WebKitGTK window (bench/launch/bare_window), the
               engine's sandbox on and the application's renderer setting,
               minimized and then restored
  chromium     Debian's Chromium in app mode (--app=URL), minimized and then
               restored (bench/launch/setup installs it; left out when
               missing)
  NAME         another build of the application (--compare NAME=BINARY),
               driven like the application

and reads, for each program's whole process tree (bench/process_tree.py):

  shown        CPU (% of one core) and wake-ups per second over the --window
               seconds before hiding (after --settle seconds of rest after the
               page was painted), memory at its end: RSS and PSS summed, and
               USS (pages of the tree's own) and anonymous PSS, which other
               processes mapping the same libraries do not move;
  hidden 1 min CPU and wake-ups over the first minute hidden, memory at 1 min;
  hidden 5 min CPU and wake-ups over minutes 1 to 5, memory at 5 min;
  shown again  CPU and wake-ups over the --window seconds after showing,
               memory at their end;
  show again → painted
               from the request to show until a screenshot of the window's
               area matches the one taken just before hiding (screen), and
               until the page's request for /shown (page: two animation frames
               after it became visible); "wrong frames" counts the
               screenshots taken after the window was mapped that showed
               neither the page as it was nor an undrawn (black) window: a
               flash of an empty or stale page (the first is saved in the
               folder build/bench-artifacts as hidden-NAME-stale.png); "reload" whether
               the page was asked for again. The time of each screenshot and
               what it showed is printed with each run.

The programs run at the same time (each started once the one before has
painted its page; each hidden and each shown again on its own, in turn), so a
run takes the hidden time plus about a minute; --sequential runs them one
after another instead. --hidden changes the two hidden checkpoints (--quick:
10 and 30 s, for trying the benchmark out); --runs repeats the whole run and
prints medians. --threads adds the busiest threads of each phase.

Run it inside scripts/headless-desktop (X11: windows are read back and
screenshots taken from the X server) with a screen wide enough for the
windows side by side, e.g.
  scripts/headless-desktop --screen 3960x1100 /usr/bin/python3 bench/hidden/run.py \\
      --app build/ci/src/app/zelvo-desktop --bare build/ci/bench/launch/bare_window
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from collections import defaultdict
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "bench"))
import desktop  # noqa: E402
import desktop_integration_support as support  # noqa: E402
import process_tree as tree  # noqa: E402

# Screenshots and the stand-in peers' logs go under build/, out of the sources.
os.environ.setdefault("ZELVO_TEST_ARTIFACTS", str(REPO / "build" / "bench-artifacts"))

DMABUF_SWITCH = "WEBKIT_DISABLE_DMABUF_RENDERER"
PAGES = {
    "small": "/panel",
    "console": "/panel/bench/console/index.html",
}
# Goals for the application.
PSS_HIDDEN_VS_SHOWN = 0.7
RSS_HIDDEN_VS_SHOWN = 0.8
CPU_HIDDEN_PCT = 0.3
SHOW_PAINTED_MS = 100.0

# A screenshot matches the one taken before hiding when at most this share of
# its sampled pixels differ by more than PIXEL_TOLERANCE in a channel.
PIXEL_TOLERANCE = 24
MISMATCH_SHARE = 0.02
SAMPLE_GRID = (48, 30)


# --- Screenshots ------------------------------------------------------------

def samples(screenshot):
    w, h = screenshot.width, screenshot.height
    cols, rows = SAMPLE_GRID
    return [screenshot.pixel(min(w - 1, (2 * i + 1) * w // (2 * cols)), min(h - 1, (2 * j + 1) * h // (2 * rows)))
            for j in range(rows) for i in range(cols)]


def undrawn(shot):
    """A window the X server has mapped but its client has not drawn yet
    shows black (no compositor keeps a picture of it), and so does the window
    manager's restore animation but for a frame's title bar: not a flash."""
    return sum(1 for p in shot if max(p) <= 8) / len(shot) >= 0.9


def mismatch(a, b):
    differing = sum(1 for p, q in zip(a, b) if desktop.colour_distance(p, q) > PIXEL_TOLERANCE)
    return differing / len(a)


# --- Programs ---------------------------------------------------------------

class Program:
    """One program under test: how to start it, hide it and show it again."""

    def __init__(self, name, command, env=None, tray=False):
        self.name = name
        self.command = command
        self.env = dict(env or {})
        self.tray = tray
        self.app = None
        self.window = None
        self.geometry = None
        self.baseline = None
        self.readings = {}   # phase -> (time, thread readings)
        self.memory = {}     # phase -> tree memory
        self.hidden_at = None
        self.shown_at = None
        self.show = {}

    def start(self, timeout):
        binary, *args = self.command
        self.app = desktop.App(binary, args, env=self.env).start()
        painted = wait_for_beacon("/painted", self, self.app.started_at, timeout)
        self.window = desktop.wait_until(lambda: self._main_window(), timeout,
                                         what=f"a window of {self.name}")
        return painted

    def _main_window(self):
        self.check_alive()
        windows = [w for w in desktop.top_level_windows() if w.pid in tree.process_tree(self.app.pid)]
        if not windows:
            return None
        # Chromium may own a hidden helper window: take the largest one.
        return max(windows, key=lambda w: w.geometry().width * w.geometry().height)

    def check_alive(self):
        if not self.app.running():
            raise desktop.TestFailure(f"{self.name} exited early:\n{self.app.output()[-2000:]}")

    def read(self, phase):
        self.readings[phase] = (time.monotonic(), tree.thread_readings(self.app.pid))

    def read_memory(self, phase):
        self.memory[phase] = tree.tree_memory(self.app.pid)

    def hide(self, tray_item):
        self.window.activate()
        time.sleep(1.0)
        self.geometry = self.window.geometry()
        self.baseline_shot = desktop.Screenshot.of_screen(*self._box())
        self.baseline = samples(self.baseline_shot)
        self.hidden_at = time.monotonic()
        if self.tray:
            support.request_close(self.window)
        else:
            subprocess.run(["xdotool", "windowminimize", str(self.window.id)], check=True, timeout=20)
        support.wait_unmapped(self.window, what=f"the window of {self.name}")

    def _box(self):
        g = self.geometry
        return g.x, g.y, g.width, g.height

    def show_again(self, tray_item, timeout):
        """Shows the window again and times it until the screen shows the page as it was."""
        requested = time.monotonic()
        if self.tray:
            tray_item.click("Abrir a Zelvo")
        else:
            subprocess.run(["wmctrl", "-i", "-a", self.window.hex_id], check=True, timeout=20)
        deadline = requested + timeout
        while not support.is_mapped(self.window):
            if time.monotonic() > deadline:
                raise desktop.TestFailure(f"{self.name}: the window was not shown again within {timeout:g} s")
            time.sleep(0.002)
        mapped = time.monotonic()
        stale = 0
        frames = []
        width, height = desktop.screen_size()
        while True:
            # The window manager may animate a restored window into place:
            # only a window wholly on screen is compared. The window usually
            # comes back where it was, so its place is read again only when
            # the picture there is neither the page nor an undrawn window.
            g = self.geometry
            if g.x < 0 or g.y < 0 or g.x + g.width > width or g.y + g.height > height:
                if time.monotonic() > deadline:
                    raise desktop.TestFailure(f"{self.name}: the shown window stayed off screen at {g}")
                time.sleep(0.002)
                self.geometry = self.window.geometry()
                continue
            screenshot = desktop.Screenshot.of_screen(*self._box())
            now = time.monotonic()
            shot = samples(screenshot)
            if mismatch(shot, self.baseline) <= MISMATCH_SHARE:
                frames.append((1000 * (now - requested), "page"))
                break
            kind = "undrawn" if undrawn(shot) else "other"
            frames.append((1000 * (now - requested), kind))
            if kind == "other":
                if stale == 0:
                    # Kept for a look: what the window showed instead of the page.
                    screenshot.save(desktop.artifact_dir() / f"hidden-{self.name}-stale.png")
                stale += 1
            if kind == "other":
                self.geometry = self.window.geometry()
            if now > deadline:
                before = self.baseline_shot.save(desktop.artifact_dir() / f"hidden-{self.name}-before.png")
                after = screenshot.save(desktop.artifact_dir() / f"hidden-{self.name}-after.png")
                raise desktop.TestFailure(f"{self.name}: the shown window never matched its look before hiding "
                                          f"({before}, {after}; geometry {self.geometry})")
        self.shown_at = requested
        beacon = wait_for_beacon("/shown", self, requested, timeout)
        reloads = [r for r in desktop.requests("panel", self.hidden_at)
                   if r.path in ("/ready", "/painted") or r.path == self.page_path]
        self.show = {"mapped_ms": 1000 * (mapped - requested), "screen_ms": 1000 * (now - requested),
                     "page_ms": 1000 * (beacon.time - requested), "flash": stale, "reload": bool(reloads),
                     "frames": frames}


def wait_for_beacon(path, program, since, timeout):
    deadline = time.monotonic() + timeout
    while True:
        found = [r for r in desktop.requests("panel", since) if r.path == path]
        if found:
            return found[0]
        program.check_alive()
        if time.monotonic() >= deadline:
            raise desktop.TestFailure(f"{program.name}: no request for {path} within {timeout:g} s")
        time.sleep(0.005)


def chromium_command(binary, url):
    command = [binary, f"--app={url}", "--window-size=1280,800", "--no-first-run",
               "--no-default-browser-check", "--password-store=basic"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def renderer_setting(app_binary, env, timeout):
    """WEBKIT_DISABLE_DMABUF_RENDERER as the application hands it to its engine processes."""
    with desktop.App(app_binary, env=env) as app:
        desktop.wait_for_request("/ready", since=app.started_at, timeout=timeout)
        wanted = DMABUF_SWITCH.encode() + b"="
        for pid in tree.process_tree(app.pid):
            try:
                entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
            except OSError:
                continue
            for entry in entries:
                if entry.startswith(wanted):
                    return entry[len(wanted):].decode(errors="replace")
    return None


def make_programs(args, page_path, app_env, bare_env):
    url = os.environ["ZELVO_TEST_PANEL_ORIGIN"] + page_path
    app_args = [] if page_path == "/panel" else ["zelvo://panel" + page_path[len("/panel"):]]
    programs = [Program("app", [args.app, *app_args], app_env, tray=True)]
    if args.bare:
        programs.append(Program("bare", [args.bare, "--sandbox=on", url], bare_env))
    chromium = args.chromium or shutil.which("chromium")
    if chromium and not args.no_chromium:
        programs.append(Program("chromium", chromium_command(chromium, url)))
    elif not args.no_chromium:
        print("hidden benchmark: chromium is not installed (bench/launch/setup installs it); running without it",
              file=sys.stderr)
    for item in args.compare:
        name, path = item.split("=", 1)
        programs.append(Program(name, [path, *app_args], app_env, tray=True))
    if args.only:
        wanted = set(args.only.split(","))
        programs = [p for p in programs if p.name in wanted]
    for program in programs:
        program.page_path = page_path
    return programs


# --- One run ----------------------------------------------------------------

PHASES = ("shown", "hidden1", "hidden5", "again")


def run_together(programs, args, tray_item_for):
    """One run of the programs side by side; fills each program's readings."""
    timeout = args.timeout
    first, second = args.hidden
    try:
        for program in programs:
            program.start(timeout)
            if program.tray:
                program.tray_item = tray_item_for(program)
        arrange(programs)
        time.sleep(args.settle)
        for program in programs:
            program.read("shown-start")
        time.sleep(args.window)
        for program in programs:
            program.read("shown")
            program.read_memory("shown")
        for program in programs:
            program.hide(getattr(program, "tray_item", None))
            program.read("hidden-start")
        # The two hidden checkpoints of every program, in time order.
        events = sorted([(p.hidden_at + first, p, "hidden1") for p in programs]
                        + [(p.hidden_at + second, p, "hidden5") for p in programs], key=lambda e: e[0])
        for due, program, phase in events:
            time.sleep(max(0.0, due - time.monotonic()))
            program.check_alive()
            program.read(phase)
            program.read_memory(phase)
        for program in programs:
            program.read("again-start")
            program.show_again(getattr(program, "tray_item", None), timeout)
            time.sleep(1.0)
        time.sleep(args.window)
        for program in programs:
            program.read("again")
            program.read_memory("again")
    finally:
        for program in programs:
            if program.app:
                program.app.stop()
    return {p.name: result_of(p) for p in programs}


def arrange(programs):
    """Puts the windows side by side when the screen is wide enough, so that
    no window covers another's place while it is shown again."""
    width, _ = desktop.screen_size()
    x = 0
    places = []
    for program in programs:
        places.append(x)
        x += program.window.geometry().width + 40
    if x - 40 > width:
        print(f"hidden benchmark: the windows overlap on a {width} px wide screen; the screen figures of a "
              f"window shown again may include another's picture (use scripts/headless-desktop --screen "
              f"{x}x1100)", file=sys.stderr)
        return
    for program, place in zip(programs, places):
        program.window.move(place, 40)
    time.sleep(1.0)


def activity(program, start, end):
    (t0, r0), (t1, r1) = program.readings[start], program.readings[end]
    return tree.Activity(r0, r1, t1 - t0)


def result_of(program):
    spans = {"shown": ("shown-start", "shown"), "hidden1": ("hidden-start", "hidden1"),
             "hidden5": ("hidden1", "hidden5"), "again": ("again-start", "again")}
    result = {"show": program.show}
    for phase, (start, end) in spans.items():
        used = activity(program, start, end)
        memory = program.memory[phase]
        result[phase] = {"cpu": used.cpu_pct, "wakeups": used.wakeups_per_s,
                         "rss": memory["rss"] / 1024, "pss": memory["pss"] / 1024,
                         "uss": memory["uss"] / 1024, "anon": memory["anon"] / 1024,
                         "by_process": memory["by_process"], "threads": used.top_threads(),
                         "cpu_by_process": {k: v[0] for k, v in used.by_process.items()}}
    return result


# --- Report -----------------------------------------------------------------

def median(values):
    values = list(values)
    return statistics.median(values) if values else float("nan")


def print_report(runs, names, args):
    first, second = args.hidden
    labels = {"shown": "shown", "hidden1": f"hidden {first:g} s", "hidden5": f"hidden {second:g} s",
              "again": "shown again"}
    print(f"\n== medians of {len(runs)} run(s); CPU and wake-ups over each phase, memory at its end ==")
    header = f"{'':26}" + "".join(f"{n:>14}" for n in names)
    for phase in PHASES:
        print(f"\n{labels[phase]}:")
        print(header)
        for key, title, fmt in (("rss", "RSS summed (MB)", "{:.0f}"), ("pss", "PSS summed (MB)", "{:.0f}"),
                                ("uss", "USS summed (MB)", "{:.0f}"), ("anon", "anonymous PSS (MB)", "{:.0f}"),
                                ("cpu", "CPU (%)", "{:.2f}"), ("wakeups", "wake-ups per second", "{:.1f}")):
            values = [median(r[n][phase][key] for r in runs) for n in names]
            print(f"  {title:24}" + "".join(f"{fmt.format(v):>14}" for v in values))
        for n in names:
            memory = runs[-1][n][phase]["by_process"]
            parts = ", ".join(f"{k} {v[0] / 1024:.0f}/{v[1] / 1024:.0f}" for k, v in sorted(memory.items()))
            print(f"    {n} RSS/PSS (MB) by process, last run: {parts}")
            if args.threads:
                print(f"    {n} busiest threads, last run: {'; '.join(runs[-1][n][phase]['threads'])}")
    print(f"\nhidden {second:g} s / shown:")
    print(header)
    for key, title in (("rss", "RSS"), ("pss", "PSS"), ("uss", "USS"), ("anon", "anonymous PSS")):
        values = [median(r[n]["hidden5"][key] / r[n]["shown"][key] for r in runs) for n in names]
        print(f"  {title:24}" + "".join(f"{v:>14.2f}" for v in values))
    print("\nshow again:")
    print(header)
    for key, title, fmt in (("mapped_ms", "→ window mapped (ms)", "{:.0f}"),
                            ("screen_ms", "→ painted, screen (ms)", "{:.0f}"),
                            ("page_ms", "→ /shown, page (ms)", "{:.0f}"),
                            ("flash", "wrong frames seen", "{:.0f}")):
        values = [median(r[n]["show"][key] for r in runs) for n in names]
        print(f"  {title:24}" + "".join(f"{fmt.format(v):>14}" for v in values))
    reloads = [sum(1 for r in runs if r[n]["show"]["reload"]) for n in names]
    print(f"  {'reloads':24}" + "".join(f"{v:>14}" for v in reloads))

    print("\ngoals for the application:")
    pss = median(r["app"]["hidden5"]["pss"] / r["app"]["shown"]["pss"] for r in runs)
    rss = median(r["app"]["hidden5"]["rss"] / r["app"]["shown"]["rss"] for r in runs)
    cpu = median(max(r["app"]["hidden1"]["cpu"], r["app"]["hidden5"]["cpu"]) for r in runs)
    screen = median(r["app"]["show"]["screen_ms"] for r in runs)
    clean = all(not r["app"]["show"]["reload"] and r["app"]["show"]["flash"] == 0 for r in runs)

    def verdict(ok):
        return "met" if ok else "MISSED"
    print(f"  PSS hidden {second:g} s <= {PSS_HIDDEN_VS_SHOWN} x shown: {pss:.2f} x, {verdict(pss <= PSS_HIDDEN_VS_SHOWN)}")
    print(f"  RSS hidden {second:g} s <= {RSS_HIDDEN_VS_SHOWN} x shown: {rss:.2f} x, {verdict(rss <= RSS_HIDDEN_VS_SHOWN)}")
    print(f"  CPU hidden <= {CPU_HIDDEN_PCT} %: {cpu:.2f} %, {verdict(cpu <= CPU_HIDDEN_PCT)}")
    print(f"  show again -> painted <= {SHOW_PAINTED_MS:g} ms, no reload, no stale frame: {screen:.0f} ms"
          f"{'' if clean else ' (reload or wrong frame seen)'}, {verdict(screen <= SHOW_PAINTED_MS and clean)}")


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True, help="the application binary")
    parser.add_argument("--bare", help="the bare_window binary (left out when not given)")
    parser.add_argument("--chromium", help="the Chromium binary (default: chromium on PATH)")
    parser.add_argument("--no-chromium", action="store_true", help="leave Chromium out")
    parser.add_argument("--only", help="comma-separated programs to run, e.g. app,bare")
    parser.add_argument("--compare", action="append", default=[], metavar="NAME=BINARY",
                        help="another build of the application, driven like it")
    parser.add_argument("--page", choices=sorted(PAGES), default="small",
                        help="small: the panel page; console: the API console (a single-page application)")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--settle", type=float, default=20.0, help="rest after the last page painted (s)")
    parser.add_argument("--window", type=float, default=30.0, help="length of the shown phases (s)")
    parser.add_argument("--hidden", default="60,300", help="the two hidden checkpoints in seconds")
    parser.add_argument("--quick", action="store_true", help="--settle 5 --window 10 --hidden 10,30")
    parser.add_argument("--sequential", action="store_true", help="one program at a time")
    parser.add_argument("--threads", action="store_true", help="print the busiest threads of each phase")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for the application (and --compare builds) only")
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()
    if args.quick:
        args.settle, args.window, args.hidden = 5.0, 10.0, "10,30"
    args.hidden = tuple(float(v) for v in args.hidden.split(","))
    if len(args.hidden) != 2 or not 0 < args.hidden[0] < args.hidden[1]:
        parser.error("--hidden takes two increasing times, e.g. 60,300")
    return args


def main():
    args = parse_args()
    desktop.require_test_bed()
    if desktop.on_wayland():
        desktop.skip("the hidden-app benchmark reads windows and screenshots from an X server")
    for path in (args.app, args.bare):
        if path and not os.access(path, os.X_OK):
            print(f"hidden benchmark: {path} is not an executable; build it first", file=sys.stderr)
            return 2
    app_env = dict(item.split("=", 1) for item in args.env)
    page_path = PAGES[args.page]
    print(f"hidden benchmark: page {page_path}; load average {load_average()}", flush=True)
    setting = renderer_setting(args.app, app_env, args.timeout)
    bare_env = {DMABUF_SWITCH: setting} if setting is not None else {}
    print(f"the application's engine runs with {DMABUF_SWITCH}={setting or '(unset)'}; bare window likewise",
          flush=True)

    runs = []
    names = None
    with support.TrayWatcher(desktop.artifact_dir()) as watcher:
        seen = []

        def tray_item_for(program):
            record = desktop.wait_until(lambda: next((i for i in watcher.items() if i not in seen), None),
                                        args.timeout, what=f"the tray item of {program.name}")
            seen.append(record)
            return support.TrayItem(record)

        for number in range(args.runs):
            programs = make_programs(args, page_path, app_env, bare_env)
            names = [p.name for p in programs]
            try:
                if args.sequential:
                    result = {}
                    for program in programs:
                        result.update(run_together([program], args, tray_item_for))
                else:
                    result = run_together(programs, args, tray_item_for)
            except desktop.TestFailure as failure:
                print(f"hidden benchmark: run {number + 1} failed: {failure}", file=sys.stderr)
                return 1
            runs.append(result)
            for n in names:
                s = result[n]
                print(f"run {number + 1} {n:10} PSS {s['shown']['pss']:.0f} -> {s['hidden1']['pss']:.0f} -> "
                      f"{s['hidden5']['pss']:.0f} -> {s['again']['pss']:.0f} MB; CPU {s['shown']['cpu']:.2f} / "
                      f"{s['hidden1']['cpu']:.2f} / {s['hidden5']['cpu']:.2f} / {s['again']['cpu']:.2f} %; "
                      f"shown again: screen {s['show']['screen_ms']:.0f} ms, page {s['show']['page_ms']:.0f} ms, "
                      f"frames {' '.join(f'{ms:.0f}:{kind}' for ms, kind in s['show']['frames'])}",
                      flush=True)
    print_report(runs, names, args)
    print(f"\nload average at the end: {load_average()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
