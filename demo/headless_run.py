#!/usr/bin/env python3
"""Shows the application on the headless test bed, for machines with no display.

Run inside scripts/headless-desktop (scripts/run does this): starts the
application, waits until its window is up and the panel page has loaded,
saves a screenshot of the screen, prints where it is, and then keeps the
application running until it exits or is interrupted (Ctrl-C), unless
--exit-after-screenshot is given.
"""

import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import desktop  # noqa: E402


def wait_for_paint(window, timeout=30):
    """Waits until the page shows more than a blank background and stops changing.

    The first paint of the page can come seconds after its load event on a
    loaded machine with software rendering.
    """
    def sample():
        shot = window.screenshot()
        return tuple(shot.pixel(x * (shot.width - 1) // 39, y * (shot.height - 1) // 24)
                     for y in range(25) for x in range(40))

    deadline = time.monotonic() + timeout
    previous = None
    while time.monotonic() < deadline:
        current = sample()
        if len(set(current)) > 4 and current == previous:
            return
        previous = current
        time.sleep(0.5)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary", help="the application binary")
    parser.add_argument("--screenshot", type=Path, required=True, help="where to save the screenshot")
    parser.add_argument("--exit-after-screenshot", action="store_true")
    args = parser.parse_args()

    with desktop.App(args.binary, fresh_profile=False) as app:
        try:
            window = app.wait_for_window("Zelvo", timeout=60)
            desktop.wait_for_request("/ready", since=app.started_at, timeout=60)
        except desktop.TestFailure as failure:
            print(f"run: {failure}", file=sys.stderr)
            return 1
        wait_for_paint(window)
        geometry = window.geometry()
        shot = desktop.Screenshot.of_screen(0, 0, geometry.x + geometry.width + 40,
                                            geometry.y + geometry.height + 40)
        args.screenshot.parent.mkdir(parents=True, exist_ok=True)
        shot.save(args.screenshot)
        print(f"run: the app is running on a headless display; screenshot saved to {args.screenshot}",
              flush=True)
        if args.exit_after_screenshot:
            return 0
        print("run: press Ctrl-C to stop it", flush=True)
        try:
            return app.process.wait()
        except KeyboardInterrupt:
            return 0


if __name__ == "__main__":
    sys.exit(main())
