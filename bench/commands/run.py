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
        handler that answers null at once;
  floor bare_round_trip with "relay": the same handler in an isolated script
        world, each call crossing to it and back as one DOM event each way,
        with no framing: the least a bridge that keeps the handler out of the
        page's reach can cost, which is how the application's is built.

The application's run also times the same channel with a command name that
the access check refuses ("refused"): the round trip without the dispatcher
and the badge signal, which splits the application's cost in two.

The engine coarsens performance.now() to 1 ms, so single calls are not
timed one by one: the median is over the means of runs of 100 consecutive
calls (0.01 ms steps), p99 over the means of runs of 10, and "p99 single"
over single calls, to the clock step (see measure.js).

Each side warms up first (3000 calls by default): the application's two
scripts take about that long before the engine's JIT has settled on them,
where the bare side has a single call to warm.

Runs alternate between the three (and which goes first). For each run it prints
the median, the 99th percentile and the mean round trip in milliseconds and
the calls per second; at the end the medians over the runs, the ratios app /
bare and app / floor, and whether the goals (median <= 1.2 x bare, p99 <= 2
ms) hold.

Stages. The application runs with ZELVO_COMMAND_TIMING=1, which makes a build
with the timings (the CMake option ZELVO_COMMAND_TIMING, on in the ci preset)
time each native stage of every call with the steady clock and print a
summary at exit (src/shell/invoke/command_timing.h): decode, access check,
dispatch, D-Bus emission and reply. A build without them (release) has no
stage figures to give. The relay (page script -> isolated world -> script
message and back) is what the refused calls' page round trip costs beyond
their native stages. Per stage the median, p99 and mean over the calls of the
run are printed, and the medians of those over the runs at the end.

Flood. Once, the application also opens the flood page
(demo/panel-site/panel/e2e/flood.html: 10,000 notifications and 100,000
badge updates without waiting) with a notification daemon and a dock
stand-in on the bus; the figure is the longest gap between two ticks of a
10 ms main-loop timer from the page's first command call on (start-up, which
loads the engine, is printed beside it) (goal: <= 50 ms).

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
P99_GOAL_MS = 2.0
RATIO_GOAL = 1.2
FLOOD_GAP_GOAL_MS = 50.0
TIMING_PREFIX = "zelvo command timing: "
STAGES = ("decode", "access check", "dispatch", "D-Bus emission", "reply")
TIMING_ENV = {"ZELVO_COMMAND_TIMING": "1"}


def timing_summary(app):
    """The stage timings the application printed at exit, or None."""
    for line in reversed(app.output().splitlines()):
        if line.startswith(TIMING_PREFIX):
            return json.loads(line[len(TIMING_PREFIX):])
    return None


def measure_app(binary, calls, warm_up):
    link = f"zelvo://panel/bench/commands.html?chamadas={calls}&aquecimento={warm_up}"
    with desktop.App(binary, args=[link], env=TIMING_ENV) as app:
        app.wait_for_window("Zelvo")
        text = support.wait_for_report("bench", since=app.started_at, timeout=300)
    figures = json.loads(text)
    if "erro" in figures:
        raise SystemExit(f"the bench page failed in the application: {figures['erro']}")
    figures["stages"] = timing_summary(app)
    return figures


def measure_flood(binary):
    """The longest main-loop stall while a page floods the commands."""
    with support.launcher_entry_watcher(), support.notification_daemon() as daemon:
        with desktop.App(binary, args=[support.panel_page_link("flood.html")], env=TIMING_ENV) as app:
            text = support.wait_for_report("enxurrada", since=app.started_at, timeout=300)
        shown = len(daemon.entries())
    summary = timing_summary(app)
    return json.loads(text), shown, summary


def stage_lines(summary, refused_page_ms):
    """Per stage: median, p99 and mean of one run, for set_badge; the relay from the refused calls."""
    commands = (summary or {}).get("commands", {})
    badge = commands.get("set_badge")
    refused = commands.get("comando_inexistente")
    rows = {}
    if refused and refused_page_ms is not None:
        native = refused["total"]
        rows["relay"] = {"medianMs": refused_page_ms["medianaMs"] - native["medianMs"],
                         "p99Ms": refused_page_ms["p99Ms"] - native["p99Ms"],
                         "meanMs": refused_page_ms["mediaMs"] - native["meanMs"]}
    if badge:
        for stage in STAGES:
            if badge[stage].get("calls"):
                rows[stage] = badge[stage]
        rows["native total"] = badge["total"]
    return rows


def stage_line(name, figures):
    calls = f"  calls {figures['calls']}" if "calls" in figures else ""
    return (f"  {name:<15} median {figures['medianMs']:8.4f}  p99 {figures['p99Ms']:8.4f}"
            f"  mean {figures['meanMs']:8.4f} ms{calls}")


def refused_side(figures):
    """The application's run also times calls that the access check refuses."""
    return figures.pop("recusada", None)


def measure_bare(binary, calls, warm_up, *mode):
    result = subprocess.run([binary, str(MEASURE_JS), str(calls), str(warm_up), *mode],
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
    parser.add_argument("--calls", type=int, default=5000)
    parser.add_argument("--warm-up", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=3, help="runs of each side")
    parser.add_argument("--no-flood", dest="flood", action="store_false",
                        help="leave out the flood run and its main-loop stall figure")
    options = parser.parse_args()

    if not (os.environ.get("ZELVO_TEST_DESKTOP") == "1" and os.environ.get("ZELVO_TEST_SERVERS") == "1"):
        raise SystemExit("run this inside scripts/headless-desktop (it needs the demo site)")

    results = {"app": [], "refused": [], "bare": [], "floor": []}
    stages = []
    measure = {"app": lambda: measure_app(options.app, options.calls, options.warm_up),
               "bare": lambda: measure_bare(options.bare, options.calls, options.warm_up),
               "floor": lambda: measure_bare(options.bare, options.calls, options.warm_up, "relay")}
    sides = tuple(measure)
    print(f"{options.calls} sequential calls per run after {options.warm_up} warm-up calls", flush=True)
    for run in range(options.runs):
        order = sides[run % 3:] + sides[:run % 3]
        for side in order:
            started = time.monotonic()
            figures = measure[side]()
            refused = refused_side(figures) if side == "app" else None
            summary = figures.pop("stages", None) if side == "app" else None
            results[side].append(figures)
            print(line(side, figures) + f"   (clock step {figures['passoDoRelogioMs']:.4f} ms,"
                  f" run {time.monotonic() - started:.1f} s)", flush=True)
            if refused:
                results["refused"].append(refused)
                print(line("refused", refused), flush=True)
            if side == "app":
                rows = stage_lines(summary, refused)
                if not rows:
                    print("  (the application printed no stage timings: was it built with ZELVO_COMMAND_TIMING=ON?)", flush=True)
                stages.append(rows)
                for name, stage in rows.items():
                    print(stage_line(name, stage), flush=True)

    summary = {side: {key: statistics.median(r[key] for r in runs) for key, _ in FIGURES}
               for side, runs in results.items()}
    print("\nmedians over the runs")
    for side in ("app", "refused", "bare", "floor"):
        print(line(side, summary[side]))
    names = [name for name in ("relay", *STAGES, "native total") if any(name in rows for rows in stages)]
    if names:
        print("stages of set_badge (the relay from the refused calls), medians over the runs")
        for name in names:
            runs = [rows[name] for rows in stages if name in rows]
            print(stage_line(name, {key: statistics.median(r[key] for r in runs)
                                    for key in ("medianMs", "p99Ms", "meanMs")}))
    ratio = summary["app"]["medianaMs"] / summary["bare"]["medianaMs"] if summary["bare"]["medianaMs"] else float("inf")
    mean_ratio = summary["app"]["mediaMs"] / summary["bare"]["mediaMs"]
    print(f"ratio app / bare: median {ratio:.2f}, mean {mean_ratio:.2f}")
    floor = summary["floor"]
    print(f"ratio app / floor: median {summary['app']['medianaMs'] / floor['medianaMs']:.2f},"
          f" mean {summary['app']['mediaMs'] / floor['mediaMs']:.2f};"
          f" floor / bare: median {floor['medianaMs'] / summary['bare']['medianaMs']:.2f},"
          f" mean {floor['mediaMs'] / summary['bare']['mediaMs']:.2f}")
    print(f"goal median <= {RATIO_GOAL} x bare: {'met' if ratio <= RATIO_GOAL else 'MISSED'}"
          f"; goal p99 <= {P99_GOAL_MS} ms: {'met' if summary['app']['p99Ms'] <= P99_GOAL_MS else 'MISSED'}"
          f" (p99 of single calls {summary['app']['p99UnicaMs']:.3f} ms, to the clock step)")

    if options.flood:
        flood, shown, timings = measure_flood(options.app)
        gap = (timings or {}).get("longestLoopGapSinceFirstCallMs")
        print(f"\nflood: {flood.get('mostrados')} notifications shown ({shown} at the daemon),"
              f" {flood.get('recusados')} refused, {flood.get('contadoresRespondidos')} badge updates answered,"
              f" in {flood.get('segundos', 0):.2f} s")
        if gap is None:
            print("flood: the application printed no main-loop figures")
        else:
            print(f"flood: longest main-loop stall {gap:.1f} ms over {timings['loopTicksSinceFirstCall']} ticks of"
                  f" 10 ms from the first call on (start-up included: {timings['longestLoopGapMs']:.1f} ms);"
                  f" goal <= {FLOOD_GAP_GOAL_MS:.0f} ms: {'met' if gap <= FLOOD_GAP_GOAL_MS else 'MISSED'}")


if __name__ == "__main__":
    main()
