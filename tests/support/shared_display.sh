#!/bin/sh
# One X display (Xvfb, no window manager) that the tests of one ctest run
# share, apart from the test bed's desktop: their windows never meet the
# windows that other tests read back, and they pay for one display server per
# run instead of one per test.
#
#   shared_display.sh --start DIR            starts the display; DIR keeps its number and PID
#   shared_display.sh --stop DIR             stops it
#   shared_display.sh --on DIR COMMAND...    runs COMMAND on that display, or on a
#                                            display of its own (xvfb-run) when none runs

screen="1024x768x24"

stop() {
  dir="$1"
  if [ -s "$dir/xvfb.pid" ]; then
    pid="$(cat "$dir/xvfb.pid")"
    kill "$pid" 2>/dev/null
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$dir/xvfb.pid" "$dir/display"
}

start() {
  dir="$1"
  mkdir -p "$dir" || exit 1
  # A display left by an interrupted run goes first.
  stop "$dir"
  : >"$dir/display"
  # Xvfb picks a free display and writes its number once it accepts
  # connections. Its output goes to a file: ctest waits for a test's pipes to
  # close, and the display outlives this test.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3>"$dir/display" >"$dir/xvfb.log" 2>&1 </dev/null &
  echo $! >"$dir/xvfb.pid"
  tries=0
  until [ -s "$dir/display" ]; do
    if ! kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || [ "$tries" -ge 200 ]; then
      echo "shared_display: Xvfb did not start" >&2
      cat "$dir/xvfb.log" >&2
      stop "$dir"
      exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

case "$1" in
  --start) start "$2"; exit 0 ;;
  --stop) stop "$2"; exit 0 ;;
  --on) dir="$2"; shift 2 ;;
  *) echo "usage: shared_display.sh --start DIR | --stop DIR | --on DIR COMMAND..." >&2; exit 2 ;;
esac

if [ -s "$dir/display" ] && kill -0 "$(cat "$dir/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
  DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 $screen" "$@"
