#!/bin/sh
# Runs a command with a display (Xvfb), a window manager (openbox) and a
# session bus of its own, and stops the window manager by its PID afterwards.
#
# Listing a test program's cases (--gtest_list_tests) needs no session.
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac

if [ "$1" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" --inside "$@"
fi
shift
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
tries=0
while [ "$tries" -lt 50 ] && ! wmctrl -m >/dev/null 2>&1; do
  sleep 0.1
  tries=$((tries + 1))
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
