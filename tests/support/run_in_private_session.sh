#!/bin/sh
# Runs a command with a display (Xvfb), a window manager (openbox) and a
# session bus of its own, and stops the window manager by its PID afterwards.
# The bus activates only services from the session's own folder
# (tests/support/session-bus.conf), never the machine's.
#
# Listing a test program's cases (--gtest_list_tests) needs no session.
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac

if [ "$1" != "--inside" ]; then
  session_dir="$(mktemp -d "${TMPDIR:-/tmp}/private-session.XXXXXX")" || exit 125
  trap 'rm -rf "$session_dir"' EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  cp "$(dirname "$0")/session-bus.conf" "$session_dir/" && mkdir "$session_dir/dbus-services" || exit 125
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    dbus-run-session --config-file="$session_dir/session-bus.conf" -- "$0" --inside "$@"
  exit $?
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
