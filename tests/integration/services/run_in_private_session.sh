#!/bin/sh
# Runs a command with a display (Xvfb) and a session bus of its own.
exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$@"
