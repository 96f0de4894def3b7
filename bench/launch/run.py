#!/usr/bin/env python3
"""Launch benchmark: the application against the bare engine and a browser.

Every program loads the same page. Its load handler requests /ready from
the demo site, and two animation frames later /painted: the moment a user
sees the loaded page. The pages (--pages, one after another in one run):

  small        the demo panel page (10 KB)
  heavy        demo/panel-site/panel/bench/heavy-table.html: 5,000 table
               rows built while the page loads (without its scroll)
  console      demo/panel-site/panel/bench/console/: an API console of 240
               operations, a single-page application built from the pinned
               swagger-ui-dist package (bench/launch/setup installs it);
               /ready once it has rendered the whole API

The application opens the panel page as it always does, and the others
through a deep link (zelvo://panel/...). The programs, side by side:

  app          the application
  bare         a bare WebKitGTK window (bench/launch/bare_window), the engine's
               sandbox on, as the application runs it
  bare-nosbx   the same window with the sandbox off
  chromium     Debian's Chromium in app mode (--app=URL); bench/launch/setup
               installs it, and the run leaves it out when it is missing
  NAME         another build of the application given with --compare NAME=BINARY

The bare windows get the same renderer setting as the application: a first,
uncounted launch of the application (which also warms the disk cache) shows
whether it turned the engine's DMA-BUF renderer off on this machine, and the
bare windows then run with the same WEBKIT_DISABLE_DMABUF_RENDERER
(--bare-renderer changes that).

For each run it measures:

  launch to load     from just before the process is spawned until the demo
                     site logs the request for /ready (both clocks are
                     CLOCK_MONOTONIC);
  launch to painted  the same, until the request for /painted;
  memory             resident memory summed over the process tree (RSS, and
                     PSS, which splits shared pages fairly) 10 s after load,
                     also by process name;
  CPU after load     user + system time of the process tree over the 10 s
                     after load, and over 15 to 25 s after load, as a
                     percentage of one core, also by process name, and with
                     --threads the busiest threads over the 10 s after load
                     (process/thread names, CPU and wake-ups per second).

Runs alternate between the programs (rotating which goes first), so slow
drift of the machine affects all alike; every run starts from a fresh
profile. Medians, ratios and the goals are printed at the end, with the
machine's load average before and after.

Run it inside scripts/headless-desktop, e.g.
  scripts/headless-desktop /usr/bin/python3 bench/launch/run.py \\
      --app build/ci/src/app/zelvo-desktop --bare build/ci/bench/launch/bare_window
or through the build target `bench_launch`.
"""

import argparse
import os
import shutil
import statistics
import sys
import time
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import desktop  # noqa: E402
import process_tree as readings  # noqa: E402  (bench/process_tree.py)

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
DMABUF_SWITCH = "WEBKIT_DISABLE_DMABUF_RENDERER"
POLL_SECONDS = 0.005

# The bench pages: their path on the panel origin.
PAGES = {
    "small": "/panel",
    "heavy": "/panel/bench/heavy-table.html?passos=0",
    "console": "/panel/bench/console/index.html",
}

# Goals for the application, checked against the other programs of the run.
PAINTED_VS_CHROMIUM = 0.8
PAINTED_VS_BARE = 1.05
CPU_AFTER_LOAD_PCT = 5.0
CPU_LATE_PCT = 1.0
RSS_VS_CHROMIUM = 0.5
RSS_OVER_BARE_MB = 15.0


# --- Process tree readings from /proc ---------------------------------------

def _stat_fields(pid):
    """Fields of /proc/<pid>/stat after the command name (which may hold spaces)."""
    text = Path(f"/proc/{pid}/stat").read_text()
    return text[text.rindex(")") + 2:].split()


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def cpu_ticks(pid):
    """utime + stime of one process, in clock ticks."""
    fields = _stat_fields(pid)
    # After the name: state(0) ppid(1) ... utime(11) stime(12).
    return int(fields[11]) + int(fields[12])


def memory_kb(pid):
    """(VmRSS, Pss) of one process in KiB."""
    rss = pss = 0
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            rss = int(line.split()[1])
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
    except OSError:
        pass
    return rss, pss


def tree_snapshot(root):
    """Per-process CPU ticks and names for the tree, skipping processes that vanish."""
    snapshot = {}
    for pid in readings.process_tree(root):
        try:
            snapshot[pid] = (process_name(pid), cpu_ticks(pid))
        except (OSError, ValueError, IndexError):
            continue
    return snapshot


def tree_memory(root):
    """Summed (RSS, PSS) in KiB and RSS in KiB by process name."""
    rss = pss = 0
    by_name = defaultdict(int)
    for pid in readings.process_tree(root):
        try:
            r, p = memory_kb(pid)
        except OSError:
            continue
        rss += r
        pss += p
        by_name[process_name(pid)] += r
    return rss, pss, dict(by_name)


def tree_environment_value(root, name):
    """The value of an environment variable in the first descendant that has it."""
    wanted = name.encode() + b"="
    for pid in readings.process_tree(root):
        try:
            entries = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        except OSError:
            continue
        for entry in entries:
            if entry.startswith(wanted):
                return entry[len(wanted):].decode(errors="replace")
    return None


# --- One run ----------------------------------------------------------------

class Program:
    def __init__(self, name, command, env=None):
        self.name = name
        self.command = command
        self.env = dict(env or {})


def wait_for_beacon(path, app, program, since, timeout):
    """The request for a beacon path, polled often so the CPU window starts on time."""
    deadline = time.monotonic() + timeout
    while True:
        found = [r for r in desktop.requests("panel", since) if r.path == path]
        if found:
            return found[0]
        check_alive(app, program)
        if time.monotonic() >= deadline:
            raise desktop.TestFailure(f"{program.name}: no request for {path} within {timeout:g} s")
        time.sleep(POLL_SECONDS)


def cpu_percent(earlier, later, by_name=None):
    (t0, before), (t1, after) = earlier, later
    total = 0.0
    for pid, (name, ticks) in after.items():
        # A process that started in between counts from zero.
        share = 100.0 * (ticks - before.get(pid, (name, 0))[1]) / CLOCK_TICKS / (t1 - t0)
        total += share
        if by_name is not None:
            by_name[name] += share
    return total


def measure(program, windows, timeout):
    """One launch: load, painted, memory and CPU in the windows after load."""
    binary, *args = program.command
    (early_end, late_start, late_end) = windows
    with desktop.App(binary, args, env=program.env) as app:
        ready = wait_for_beacon("/ready", app, program, app.started_at, timeout)
        snapshots = [(time.monotonic(), tree_snapshot(app.pid))]
        threads = [(time.monotonic(), readings.thread_readings(app.pid))]
        load_at = ready.time
        painted = wait_for_beacon("/painted", app, program, app.started_at, timeout)
        memory = None
        # A snapshot at every second after load, on the second.
        for second in range(1, int(late_end) + 1):
            time.sleep(max(0.0, load_at + second - time.monotonic()))
            check_alive(app, program)
            snapshots.append((time.monotonic(), tree_snapshot(app.pid)))
            if second == int(early_end):
                memory = tree_memory(app.pid)
                threads.append((time.monotonic(), readings.thread_readings(app.pid)))

    def at(seconds):
        """The snapshot nearest to `seconds` after load."""
        return min(snapshots, key=lambda s: abs(s[0] - load_at - seconds))

    early_by_name, late_by_name = defaultdict(float), defaultdict(float)
    early = cpu_percent(snapshots[0], at(early_end), early_by_name)
    late = cpu_percent(at(late_start), at(late_end), late_by_name)
    timeline = [cpu_percent(a, b) for a, b in zip(snapshots, snapshots[1:])]
    rss_kb, pss_kb, rss_by_name = memory
    (t0, r0), (t1, r1) = threads
    busiest = readings.Activity(r0, r1, t1 - t0)
    return {
        "threads": busiest,
        "load_s": load_at - app.started_at,
        "painted_s": painted.time - app.started_at,
        "rss_mb": rss_kb / 1024,
        "pss_mb": pss_kb / 1024,
        "cpu_early_pct": early,
        "cpu_late_pct": late,
        "cpu_early_by_process": dict(early_by_name),
        "cpu_late_by_process": dict(late_by_name),
        "rss_by_process": {name: kb / 1024 for name, kb in rss_by_name.items()},
        "timeline": timeline,
        "processes": len(snapshots[-1][1]),
    }


def check_alive(app, program):
    if not app.running():
        raise desktop.TestFailure(f"{program.name} exited early:\n{app.output()[-2000:]}")


def app_renderer_setting(app_binary, env, timeout):
    """WEBKIT_DISABLE_DMABUF_RENDERER as the application hands it to its engine processes."""
    with desktop.App(app_binary, env=env) as app:
        desktop.wait_for_request("/ready", since=app.started_at, timeout=timeout)
        return tree_environment_value(app.pid, DMABUF_SWITCH)


# --- Report -----------------------------------------------------------------

METRICS = (("load_s", "launch to load (s)", "{:.3f}"),
           ("painted_s", "launch to painted (s)", "{:.3f}"),
           ("rss_mb", "memory, RSS summed (MB)", "{:.0f}"),
           ("pss_mb", "memory, PSS summed (MB)", "{:.0f}"),
           ("cpu_early_pct", "CPU 0-10 s after load (%)", "{:.2f}"),
           ("cpu_late_pct", "CPU 15-25 s after load (%)", "{:.2f}"))


def median(values):
    values = list(values)
    return statistics.median(values) if values else float("nan")


def medians(results, name):
    return {key: median(r[key] for r in results[name]) for key, _, _ in METRICS}


def by_process(results, name, key):
    names = sorted({n for r in results[name] for n in r[key]})
    parts = [f"{n} {median(r[key].get(n, 0.0) for r in results[name]):.1f}" for n in names]
    return ", ".join(parts)


def print_report(results, programs, label, show_threads=False):
    names = [p.name for p in programs]
    runs = len(results[names[0]])
    print(f"\n== {label}: medians of {runs} runs each ==")
    print(f"{'':30}" + "".join(f"{n:>12}" for n in names)
          + "".join(f"{'app/' + n:>16}" for n in names[1:]))
    table = {n: medians(results, n) for n in names}
    for key, title, fmt in METRICS:
        values = [table[n][key] for n in names]
        ratios = [f"{values[0] / v:.2f}" if v else "-" for v in values[1:]]
        print(f"{title:30}" + "".join(f"{fmt.format(v):>12}" for v in values)
              + "".join(f"{r:>16}" for r in ratios))
    for key, title in (("rss_by_process", "RSS (MB)"), ("cpu_early_by_process", "CPU 0-10 s (%)"),
                       ("cpu_late_by_process", "CPU 15-25 s (%)")):
        for n in names:
            print(f"  {title} of {n} by process: {by_process(results, n, key)}")
    if show_threads:
        for n in names:
            # Summed over the runs, so a thread's share is its mean.
            totals = defaultdict(lambda: [0.0, 0.0])
            for r in results[n]:
                for key, (cpu, wakeups) in r["threads"].by_thread.items():
                    totals[key][0] += cpu / runs
                    totals[key][1] += wakeups / runs
            ranked = sorted(totals.items(), key=lambda item: -item[1][0])[:10]
            text = "; ".join(f"{p}/{t} {cpu:.2f}% {w:.0f}/s" for (p, t), (cpu, w) in ranked)
            print(f"  busiest threads of {n}, 0-10 s after load (mean CPU %, wake-ups/s): {text}")
    for n in names:
        seconds = min(len(r["timeline"]) for r in results[n])
        line = " ".join(f"{median(r['timeline'][i] for r in results[n]):.1f}" for i in range(seconds))
        print(f"  CPU of {n} second by second after load (%): {line}")
    print_goals(table)


def print_goals(table):
    app = table["app"]

    def verdict(ok):
        return "met" if ok else "MISSED"

    print("\ngoals for the application:")
    if "chromium" in table:
        limit = PAINTED_VS_CHROMIUM * table["chromium"]["painted_s"]
        print(f"  launch to painted <= {PAINTED_VS_CHROMIUM} x chromium ({limit:.3f} s): "
              f"{app['painted_s']:.3f} s, {verdict(app['painted_s'] <= limit)}")
        ratio = app["cpu_early_pct"] / table["chromium"]["cpu_early_pct"] if table["chromium"]["cpu_early_pct"] else 0
        print(f"  CPU 0-10 s after load vs chromium: {ratio:.2f} x")
        limit = RSS_VS_CHROMIUM * table["chromium"]["rss_mb"]
        print(f"  RSS <= {RSS_VS_CHROMIUM} x chromium ({limit:.0f} MB): {app['rss_mb']:.0f} MB, "
              f"{verdict(app['rss_mb'] <= limit)}")
    if "bare" in table:
        painted = table["bare"]["painted_s"]
        ratio = app["painted_s"] / painted
        print(f"  launch to painted <= {PAINTED_VS_BARE} x the bare engine, same settings: {ratio:.2f} x, "
              f"{verdict(ratio <= PAINTED_VS_BARE)}")
        limit = table["bare"]["rss_mb"] + RSS_OVER_BARE_MB
        print(f"  RSS <= bare + {RSS_OVER_BARE_MB:.0f} MB ({limit:.0f} MB): {app['rss_mb']:.0f} MB "
              f"(+{app['rss_mb'] - table['bare']['rss_mb']:.0f} MB), {verdict(app['rss_mb'] <= limit)}")
    print(f"  CPU 0-10 s after load <= {CPU_AFTER_LOAD_PCT} %: {app['cpu_early_pct']:.2f} %, "
          f"{verdict(app['cpu_early_pct'] <= CPU_AFTER_LOAD_PCT)}")
    print(f"  CPU 15-25 s after load <= {CPU_LATE_PCT} %: {app['cpu_late_pct']:.2f} %, "
          f"{verdict(app['cpu_late_pct'] <= CPU_LATE_PCT)}")


def load_average():
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


# --- Programs ---------------------------------------------------------------

def chromium_command(binary, page):
    command = [binary, f"--app={page}", "--window-size=1280,800", "--no-first-run",
               "--no-default-browser-check", "--password-store=basic"]
    # Chromium refuses to start as root with its sandbox on.
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def make_programs(args, page, bare_env):
    """The programs for one page (an address on the panel origin)."""
    path = page[len(os.environ["ZELVO_TEST_PANEL_ORIGIN"]):]
    link = [] if path == "/panel" else ["zelvo://panel" + path[len("/panel"):]]
    programs = [Program("app", [args.app, *link]),
                Program("bare", [args.bare, "--sandbox=on", page], bare_env),
                Program("bare-nosbx", [args.bare, "--sandbox=off", page], bare_env)]
    chromium = args.chromium or shutil.which("chromium")
    if chromium and not args.no_chromium:
        programs.append(Program("chromium", chromium_command(chromium, page)))
    elif not args.no_chromium:
        print("launch benchmark: chromium is not installed (bench/launch/setup installs it); "
              "running without it", file=sys.stderr)
    for item in args.compare:
        name, path = item.split("=", 1)
        programs.append(Program(name, [path, *link]))
    if args.only:
        wanted = set(args.only.split(","))
        programs = [p for p in programs if p.name in wanted or p.name == "app"]
    return programs


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True, help="the application binary")
    parser.add_argument("--bare", required=True, help="the bare_window binary")
    parser.add_argument("--chromium", help="the Chromium binary (default: chromium on PATH)")
    parser.add_argument("--no-chromium", action="store_true", help="leave Chromium out")
    parser.add_argument("--only", help="comma-separated programs to run besides the app, e.g. bare,chromium")
    parser.add_argument("--compare", action="append", default=[], metavar="NAME=BINARY",
                        help="another build of the application to run like it, e.g. before=/tmp/old-app")
    parser.add_argument("--runs", type=int, default=7, help="runs of each program (default 7)")
    parser.add_argument("--timeout", type=float, default=60.0, help="longest wait for the page")
    parser.add_argument("--bare-renderer", choices=("auto", "default", "no-dmabuf"), default="auto",
                        help="renderer of the bare windows: auto (the application's choice on this "
                             "machine), default (the engine's) or no-dmabuf")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for the application only")
    parser.add_argument("--verbose", action="store_true", help="print every run")
    parser.add_argument("--pages", default="small",
                        help=f"comma-separated bench pages, measured one after another: {', '.join(PAGES)} "
                             "(default small)")
    parser.add_argument("--threads", action="store_true",
                        help="print the busiest threads of each program over the 10 s after load")
    return parser.parse_args()


def measure_page(args, page_name, app_env, bare_env):
    """Every run of every program on one page; the results by program name, and the programs."""
    page = os.environ["ZELVO_TEST_PANEL_ORIGIN"] + PAGES[page_name]
    programs = make_programs(args, page, bare_env)
    programs[0].env = app_env
    windows = (10.0, 15.0, 25.0)
    results = {p.name: [] for p in programs}
    for round_number in range(args.runs):
        shift = round_number % len(programs)
        order = programs[shift:] + programs[:shift]
        for program in order:
            result = measure(program, windows, args.timeout)
            results[program.name].append(result)
            if args.verbose:
                print(f"run {round_number + 1} {page_name:8} {program.name:10} load {result['load_s']:.3f} s  "
                      f"painted {result['painted_s']:.3f} s  RSS {result['rss_mb']:.0f} MB  "
                      f"PSS {result['pss_mb']:.0f} MB  CPU {result['cpu_early_pct']:.2f} % / "
                      f"{result['cpu_late_pct']:.2f} %  ({result['processes']} processes)", flush=True)
    return results, programs


def print_pages_summary(tables):
    """One line per page: the application's figures and its ratios to the others."""
    if len(tables) < 2:
        return
    print("\n== the application on each page (medians) ==")
    print(f"{'page':10}{'painted s':>11}{'/chromium':>11}{'/bare':>9}{'RSS MB':>9}{'/chromium':>11}"
          f"{'CPU 0-10 s %':>14}{'/chromium':>11}")
    for name, table in tables.items():
        app = table["app"]

        def ratio(key, other):
            return f"{app[key] / table[other][key]:.2f}" if other in table and table[other][key] else "-"
        print(f"{name:10}{app['painted_s']:>11.3f}{ratio('painted_s', 'chromium'):>11}{ratio('painted_s', 'bare'):>9}"
              f"{app['rss_mb']:>9.0f}{ratio('rss_mb', 'chromium'):>11}{app['cpu_early_pct']:>14.2f}"
              f"{ratio('cpu_early_pct', 'chromium'):>11}")


def main():
    args = parse_args()
    desktop.require_test_bed(needs_wm=False)
    for path in (args.app, args.bare):
        if not os.access(path, os.X_OK):
            print(f"launch benchmark: {path} is not an executable; build it first", file=sys.stderr)
            return 2
    pages = args.pages.split(",")
    unknown = [p for p in pages if p not in PAGES]
    if unknown:
        print(f"launch benchmark: unknown pages {unknown}; known: {', '.join(PAGES)}", file=sys.stderr)
        return 2
    print(f"launch benchmark: pages {', '.join(PAGES[p] for p in pages)}; load average {load_average()}", flush=True)

    app_env = dict(item.split("=", 1) for item in args.env)
    # The first launch is not counted: it warms the disk cache and shows the
    # application's renderer choice on this machine.
    setting = app_renderer_setting(args.app, app_env, args.timeout)
    if args.bare_renderer == "auto":
        bare_env = {DMABUF_SWITCH: setting} if setting is not None else {}
    elif args.bare_renderer == "no-dmabuf":
        bare_env = {DMABUF_SWITCH: "1"}
    else:
        bare_env = {}
    print(f"the application's engine runs with {DMABUF_SWITCH}={setting if setting is not None else '(unset)'}; "
          f"bare windows with {bare_env or 'the engine default'}", flush=True)

    tables = {}
    for page_name in pages:
        try:
            results, programs = measure_page(args, page_name, app_env, bare_env)
        except desktop.TestFailure as failure:
            print(f"launch benchmark: page {page_name} failed: {failure}", file=sys.stderr)
            return 1
        label = f"page {page_name}; sandbox on for app and bare, off for bare-nosbx"
        if app_env:
            label += ", app env " + " ".join(f"{k}={v}" for k, v in sorted(app_env.items()))
        print_report(results, programs, label, args.threads)
        tables[page_name] = {p.name: medians(results, p.name) for p in programs}
    print_pages_summary(tables)
    print(f"\nload average at the end: {load_average()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
