#!/usr/bin/env python3
"""Heavy-page benchmark: the application's renderer choice on a large page.

The application opens demo/panel-site/panel/bench/heavy-table.html (5,000
table rows built while the page loads, then scrolled down 100 px per
animation frame) through a deep link, once with its own renderer choice
and once with the engine's default renderer forced
(WEBKIT_DISABLE_DMABUF_RENDERER=0, which the application leaves alone). The
page times itself:

  load    navigation start → load event (performance.now() at load);
  scroll  150 scroll steps of 100 px, one per animation frame: the page's
          own time, and the CPU time of the application's process tree
          meanwhile (user + system, from /proc), which a busy machine
          disturbs less than the wall time.

Runs alternate between the two settings (and which goes first); medians and
the ratio choice / default are printed at the end.

Run it inside scripts/headless-desktop, e.g.
  scripts/headless-desktop /usr/bin/python3 bench/launch/heavy_page.py \\
      --app build/ci/src/app/zelvo-desktop
"""

import argparse
import json
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import commands_support as support  # noqa: E402
import desktop  # noqa: E402
import run as launch  # noqa: E402  (bench/launch/run.py: process-tree readings)

LINK = "zelvo://panel/bench/heavy-table.html"
SETTINGS = {"choice": {}, "default": {"WEBKIT_DISABLE_DMABUF_RENDERER": "0"}}


def tree_cpu_seconds(root):
    """user + system time of a process tree, in seconds."""
    return sum(ticks for _, ticks in launch.tree_snapshot(root).values()) / launch.CLOCK_TICKS


def measure(binary, env, timeout):
    with desktop.App(binary, [LINK], env=env) as app:
        deadline = time.monotonic() + timeout
        while support.report_of("rolagem-inicio", since=app.started_at) is None:
            desktop.check(app.running(), f"the application ended:\n{app.output()[-2000:]}")
            desktop.check(time.monotonic() < deadline, "the heavy page never started its scroll")
            time.sleep(0.005)
        before = tree_cpu_seconds(app.pid)
        figures = json.loads(support.wait_for_report("pesada", since=app.started_at, timeout=timeout))
        figures["rolagemCpuS"] = tree_cpu_seconds(app.pid) - before
        return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True, help="the application binary")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    desktop.require_test_bed()
    if not os.access(args.app, os.X_OK):
        print(f"heavy-page benchmark: {args.app} is not an executable; build it first", file=sys.stderr)
        return 2
    load = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    print(f"heavy-page benchmark: {LINK}; load average {load}", flush=True)
    results = {name: [] for name in SETTINGS}
    names = list(SETTINGS)
    for run in range(args.runs):
        for name in (names if run % 2 == 0 else names[::-1]):
            figures = measure(args.app, SETTINGS[name], args.timeout)
            results[name].append(figures)
            print(f"run {run + 1} {name:8} load {figures['cargaMs']:8.1f} ms  scroll {figures['rolagemMs']:8.1f} ms"
                  f"  scroll CPU {figures['rolagemCpuS']:6.2f} s", flush=True)
    print(f"\n== medians of {args.runs} runs each ==")
    print(f"{'':18}{'choice':>12}{'default':>12}{'choice/default':>18}")
    for key, title in (("cargaMs", "load (ms)"), ("rolagemMs", "scroll (ms)"), ("rolagemCpuS", "scroll CPU (s)")):
        a = statistics.median(r[key] for r in results["choice"])
        b = statistics.median(r[key] for r in results["default"])
        print(f"{title:18}{a:12.2f}{b:12.2f}{a / b:18.2f}")
    load = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    print(f"load average at the end: {load}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
