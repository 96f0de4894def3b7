#!/usr/bin/python3
"""A default URL handler for tests: appends each URL it is given to a log file."""

import sys

with open(sys.argv[1], "a", encoding="utf-8") as log:
    for url in sys.argv[2:]:
        log.write(url + "\n")
