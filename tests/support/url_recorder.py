#!/usr/bin/python3
"""A default URL handler for tests: appends each URL it is given to a log file,
and to the log file's ".tokens" companion the startup id the launch handed it
(DESKTOP_STARTUP_ID; "-" when there is none), one line per URL."""

import os
import sys

token = os.environ.get("DESKTOP_STARTUP_ID") or "-"
with open(sys.argv[1], "a", encoding="utf-8") as log, open(sys.argv[1] + ".tokens", "a", encoding="utf-8") as tokens:
    for url in sys.argv[2:]:
        log.write(url + "\n")
        tokens.write(token + "\n")
