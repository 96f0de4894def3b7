#!/usr/bin/env python3
"""Command-channel benchmark: set_badge in the application against a bare
WebKitGTK script-message round trip.

Both sides time sequential calls inside the page with performance.now(), each
call starting when the previous one has settled, using the same measuring
code (demo/panel-site/panel/bench/measure.js):

  app   the panel window opens demo/panel-site/panel/bench/commands.html
        through a deep link; each call is navigator.setAppBadge(n): the panel
        bridge, the shell bridge, the relay in the isolated world, the access
        check, the dispatcher, the badge signal on D-Bus, and the answer back;
  bare  bench/commands/bare_round_trip: postMessage to a script-message
        handler that answers null at once.

The application's run also times the same channel with a command name that
the access check refuses ("refused"): the round trip without the dispatcher
and the badge signal, which splits the application's cost in two.

Single calls are timed in batches of 10 because the engine coarsens
performance.now() to 1 ms; median and p99 are over the batch means (see
measure.js), "p99 single" is over single calls, to the clock step.

Runs alternate between the two (and which goes first). For each run it prints
the median, the 99th percentile and the mean round trip in milliseconds and
the calls per second; at the end the medians over the runs, the ratio app /
bare, and whether the goals (median <= 1 ms, <= 1.5 x bare) hold.

Run it inside scripts/headless-desktop, e.g.
  scripts/headless-desktop /usr/bin/python3 bench/commands/run.py \\
      --app build/ci/src/app/zelvo-desktop --bare build/ci/bench/commands/bare_round_trip
or through the build target `bench_commands`.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import commands_support as support  # noqa: E402
import desktop  # noqa: E402

MEASURE_JS = REPO / "demo" / "panel-site" / "panel" / "bench" / "measure.js"
FIGURES = (("medianaMs", "median ms"), ("p99Ms", "p99 ms"), ("p99UnicaMs", "p99 single ms"),
           ("mediaMs", "mean ms"), ("chamadasPorSegundo", "calls/s"))
MEDIAN_GOAL_MS = 1.0
RATIO_GOAL = 1.5


def measure_app(binary, calls, warm_up):
    link = f"zelvo://panel/bench/commands.html?chamadas={calls}&aquecimento={warm_up}"
    with desktop.App(binary, args=[link]) as app:
        app.wait_for_window("Zelvo")
        text = support.wait_for_report("bench", since=app.started_at, timeout=300)
    figures = json.loads(text)
    if "erro" in figures:
        raise SystemExit(f"the bench page failed in the application: {figures['erro']}")
    return figures


def refused_side(figures):
    """The application's run also times calls that the access check refuses."""
    return figures.pop("recusada", None)


def measure_bare(binary, calls, warm_up):
    result = subprocess.run([binary, str(MEASURE_JS), str(calls), str(warm_up)],
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise SystemExit(f"bare_round_trip failed ({result.returncode}): {result.stderr.strip()[-2000:]}")
    return json.loads(result.stdout.strip().splitlines()[-1])


def line(label, figures):
    values = "  ".join(f"{name} {figures[key]:9.4f}" for key, name in FIGURES)
    return f"{label:<7} {values}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True, help="the zelvo-desktop binary")
    parser.add_argument("--bare", required=True, help="the bare_round_trip binary")
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--warm-up", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3, help="runs of each side")
    options = parser.parse_args()

    if not (os.environ.get("ZELVO_TEST_DESKTOP") == "1" and os.environ.get("ZELVO_TEST_SERVERS") == "1"):
        raise SystemExit("run this inside scripts/headless-desktop (it needs the demo site)")

    results = {"app": [], "refused": [], "bare": []}
    measure = {"app": lambda: measure_app(options.app, options.calls, options.warm_up),
               "bare": lambda: measure_bare(options.bare, options.calls, options.warm_up)}
    print(f"{options.calls} sequential calls per run after {options.warm_up} warm-up calls", flush=True)
    for run in range(options.runs):
        order = ("app", "bare") if run % 2 == 0 else ("bare", "app")
        for side in order:
            started = time.monotonic()
            figures = measure[side]()
            refused = refused_side(figures) if side == "app" else None
            results[side].append(figures)
            print(line(side, figures) + f"   (clock step {figures['passoDoRelogioMs']:.4f} ms,"
                  f" run {time.monotonic() - started:.1f} s)", flush=True)
            if refused:
                results["refused"].append(refused)
                print(line("refused", refused), flush=True)

    summary = {side: {key: statistics.median(r[key] for r in runs) for key, _ in FIGURES}
               for side, runs in results.items()}
    print("\nmedians over the runs")
    for side in ("app", "refused", "bare"):
        print(line(side, summary[side]))
    ratio = summary["app"]["medianaMs"] / summary["bare"]["medianaMs"] if summary["bare"]["medianaMs"] else float("inf")
    mean_ratio = summary["app"]["mediaMs"] / summary["bare"]["mediaMs"]
    print(f"ratio app / bare: median {ratio:.2f}, mean {mean_ratio:.2f}")
    print(f"goal median <= {MEDIAN_GOAL_MS} ms: {'met' if summary['app']['medianaMs'] <= MEDIAN_GOAL_MS else 'MISSED'}"
          f"; goal <= {RATIO_GOAL} x bare: {'met' if ratio <= RATIO_GOAL else 'MISSED'}")


if __name__ == "__main__":
    main()
