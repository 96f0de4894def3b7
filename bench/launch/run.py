#!/usr/bin/env python3
"""Launch benchmark: the application against a bare WebKitGTK window.

Both programs load the same page, the demo panel page, whose load handler
requests /ready from the demo site. For each run the benchmark measures:

  launch to ready  from just before the process is spawned until the demo
                   site logs the request for /ready (both clocks are
                   CLOCK_MONOTONIC);
  memory           resident memory summed over the process tree (VmRSS, and
                   PSS, which splits shared pages fairly), once the page has
                   loaded and a settle time has passed;
  idle CPU         user + system time of the process tree over the idle
                   window that follows, as a percentage of one core, also
                   broken down by process name.

Runs alternate between the two programs (and which goes first), so slow drift
of the machine affects both alike. Every run starts from a fresh profile.
Medians and the ratio app / bare are printed at the end.

Run it inside scripts/headless-desktop, e.g.
  scripts/headless-desktop /usr/bin/python3 bench/launch/run.py \\
      --app build/ci/src/app/zelvo-desktop --bare build/ci/bench/launch/bare_window
or through the build target `bench_launch`.
"""

import argparse
import os
import statistics
import sys
import time
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import desktop  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PAGE_SIZE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


# --- Process tree readings from /proc ---------------------------------------

def _stat_fields(pid):
    """Fields of /proc/<pid>/stat after the command name (which may hold spaces)."""
    text = Path(f"/proc/{pid}/stat").read_text()
    return text[text.rindex(")") + 2:].split()


def process_tree(root):
    """The PIDs of root and all its descendants that are alive now."""
    children = defaultdict(list)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            parent = int(_stat_fields(entry)[1])
        except (OSError, ValueError, IndexError):
            continue
        children[parent].append(int(entry))
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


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
    for pid in process_tree(root):
        try:
            snapshot[pid] = (process_name(pid), cpu_ticks(pid))
        except (OSError, ValueError, IndexError):
            continue
    return snapshot


def tree_memory(root):
    rss = pss = 0
    for pid in process_tree(root):
        try:
            r, p = memory_kb(pid)
        except OSError:
            continue
        rss += r
        pss += p
    return rss, pss


# --- One run ----------------------------------------------------------------

class Program:
    def __init__(self, name, command):
        self.name = name
        self.command = command


def measure(program, env, idle_seconds, settle_seconds, timeout):
    binary, *args = program.command
    with desktop.App(binary, args, env=env) as app:
        ready = desktop.wait_for_request("/ready", since=app.started_at, timeout=timeout)
        launch = ready.time - app.started_at
        time.sleep(settle_seconds)
        check_alive(app, program)
        rss_kb, pss_kb = tree_memory(app.pid)

        # Snapshots once a second show when the idle CPU is spent, not only how much.
        snapshots = [(time.monotonic(), tree_snapshot(app.pid))]
        end = snapshots[0][0] + idle_seconds
        while snapshots[-1][0] < end - 1e-3:
            time.sleep(max(0.0, min(1.0, end - time.monotonic())))
            snapshots.append((time.monotonic(), tree_snapshot(app.pid)))
        check_alive(app, program)

    def tree_percent(earlier, later, by_name=None):
        (t0, before), (t1, after) = earlier, later
        total = 0.0
        for pid, (name, ticks) in after.items():
            # A process that started in between counts from zero.
            share = 100.0 * (ticks - before.get(pid, (name, 0))[1]) / CLOCK_TICKS / (t1 - t0)
            total += share
            if by_name is not None:
                by_name[name] += share
        return total

    by_name = defaultdict(float)
    idle = tree_percent(snapshots[0], snapshots[-1], by_name)
    timeline = [tree_percent(a, b) for a, b in zip(snapshots, snapshots[1:])]
    return {
        "launch_s": launch,
        "rss_mb": rss_kb / 1024,
        "pss_mb": pss_kb / 1024,
        "idle_cpu_pct": idle,
        "idle_by_process": dict(by_name),
        "idle_timeline": timeline,
        "processes": len(snapshots[-1][1]),
    }


def check_alive(app, program):
    if not app.running():
        raise desktop.TestFailure(f"{program.name} exited early:\n{app.output()[-2000:]}")


# --- Report -----------------------------------------------------------------

METRICS = (("launch_s", "launch to ready (s)", "{:.3f}"),
           ("rss_mb", "memory, RSS summed (MB)", "{:.0f}"),
           ("pss_mb", "memory, PSS summed (MB)", "{:.0f}"),
           ("idle_cpu_pct", "idle CPU (% of a core)", "{:.2f}"))


def median(values):
    return statistics.median(values) if values else float("nan")


def print_report(results, programs, label):
    print(f"\n== {label}: medians of {len(results[programs[0].name])} runs each ==")
    header = f"{'':28}" + "".join(f"{p.name:>12}" for p in programs) + f"{'app/bare':>12}"
    print(header)
    for key, title, fmt in METRICS:
        medians = [median([r[key] for r in results[p.name]]) for p in programs]
        ratio = f"{medians[0] / medians[1]:.2f}" if medians[1] else "-"
        print(f"{title:28}" + "".join(f"{fmt.format(m):>12}" for m in medians) + f"{ratio:>12}")
    for p in programs:
        names = sorted({n for r in results[p.name] for n in r["idle_by_process"]})
        parts = []
        for name in names:
            value = median([r["idle_by_process"].get(name, 0.0) for r in results[p.name]])
            parts.append(f"{name} {value:.2f}")
        print(f"  idle CPU of {p.name} by process (% of a core): " + ", ".join(parts))
    for p in programs:
        seconds = min(len(r["idle_timeline"]) for r in results[p.name])
        line = " ".join(f"{median([r['idle_timeline'][i] for r in results[p.name]]):.1f}"
                        for i in range(seconds))
        print(f"  idle CPU of {p.name} second by second (% of a core): {line}")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True, help="the application binary")
    parser.add_argument("--bare", required=True, help="the bare_window binary")
    parser.add_argument("--runs", type=int, default=7, help="runs of each program (default 7)")
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--settle-seconds", type=float, default=2.0,
                        help="wait after /ready before reading memory (default 2)")
    parser.add_argument("--timeout", type=float, default=60.0, help="longest wait for /ready")
    parser.add_argument("--sandbox", choices=("on", "off"), default="on",
                        help="web-process sandbox of the bare window; the application always "
                             "turns it on, so keep the default for a fair comparison")
    parser.add_argument("--bare-compositing", choices=("default", "never"), default="default",
                        help="hardware-acceleration policy of the bare window's view ('never' turns "
                             "GL compositing off through WebKitSettings)")
    parser.add_argument("--no-compositing", action="store_true",
                        help="run both with WEBKIT_DISABLE_COMPOSITING_MODE=1")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for both programs")
    parser.add_argument("--verbose", action="store_true", help="print every run")
    return parser.parse_args()


def main():
    args = parse_args()
    desktop.require_test_bed(needs_wm=False)
    for path in (args.app, args.bare):
        if not os.access(path, os.X_OK):
            print(f"launch benchmark: {path} is not an executable; build it first", file=sys.stderr)
            return 2
    page = os.environ["ZELVO_TEST_PANEL_ORIGIN"] + "/panel"
    env = dict(item.split("=", 1) for item in args.env)
    if args.no_compositing:
        env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    programs = [Program("app", [args.app]),
                Program("bare", [args.bare, f"--sandbox={args.sandbox}",
                                 f"--compositing={args.bare_compositing}", page])]

    label = f"sandbox {args.sandbox}, page {page}"
    if args.bare_compositing != "default":
        label += f", bare window compositing {args.bare_compositing}"
    if env:
        label += ", env " + " ".join(f"{k}={v}" for k, v in sorted(env.items()))
    print(f"launch benchmark: {label}; idle window {args.idle_seconds:g} s, "
          f"settle {args.settle_seconds:g} s", flush=True)

    results = {p.name: [] for p in programs}
    for round_number in range(args.runs):
        order = programs if round_number % 2 == 0 else programs[::-1]
        for program in order:
            try:
                result = measure(program, env, args.idle_seconds, args.settle_seconds, args.timeout)
            except desktop.TestFailure as failure:
                print(f"launch benchmark: run {round_number + 1} of {program.name} failed: {failure}",
                      file=sys.stderr)
                return 1
            results[program.name].append(result)
            if args.verbose:
                print(f"run {round_number + 1} {program.name:5} launch {result['launch_s']:.3f} s  "
                      f"RSS {result['rss_mb']:.0f} MB  PSS {result['pss_mb']:.0f} MB  "
                      f"idle CPU {result['idle_cpu_pct']:.2f} %  ({result['processes']} processes)",
                      flush=True)
    print_report(results, programs, label)
    return 0


if __name__ == "__main__":
    sys.exit(main())
