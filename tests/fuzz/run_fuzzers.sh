#!/usr/bin/env bash
# Runs fuzz targets of a fuzz build side by side, each at the lowest CPU
# priority, each on a corpus of its own that starts from its seeds.
#
# usage: tests/fuzz/run_fuzzers.sh <fuzz-build-dir> <seconds> [target...]
#
# With no target named, runs every fuzz_* executable of the build. Corpora go
# to <fuzz-build-dir>/corpus/<target>, logs to <fuzz-build-dir>/logs/<target>.log
# and any crashing input to <fuzz-build-dir>/artifacts/<target>/. Each target
# runs from a copy of its executable, so rebuilding during a run is safe.
# Returns once every run has ended, non-zero when any found a fault.

set -euo pipefail

if [[ $# -lt 2 ]]; then
  sed -n '4,12p' "$0" >&2
  exit 2
fi
build=$(realpath "$1")
seconds=$2
shift 2
here=$(dirname "$(realpath "$0")")
wpt=${ZELVO_WPT_DATA:-$here/../../../shared/testdata/wpt}

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for exe in "$build"/tests/fuzz/fuzz_*; do
    [[ -x $exe && -f $exe ]] && targets+=("$(basename "$exe")")
  done
fi

seed() {
  local target=$1 corpus=$2
  case $target in
    fuzz_url) python3 "$here/make_seed_corpus.py" "$wpt/urltestdata.json" "$corpus" ;;
    fuzz_url_pattern) python3 "$here/make_pattern_seed_corpus.py" "$wpt/urlpatterntestdata.json" "$corpus" ;;
    *) python3 "$here/make_parser_seed_corpus.py" "$target" "$corpus" ;;
  esac
}

mkdir -p "$build/logs" "$build/bin"
pids=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  if [[ -z $(ls -A "$corpus") ]] && ! seed "$target" "$corpus" > /dev/null 2>&1; then
    echo "$target: no seeds (is ZELVO_WPT_DATA right?), starting from an empty corpus" >&2
  fi
  cp "$build/tests/fuzz/$target" "$build/bin/$target"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts")
  [[ -f $here/$target.dict ]] && options+=(-dict="$here/$target.dict")
  nice -n 19 "$build/bin/$target" "${options[@]}" "$corpus" > "$build/logs/$target.log" 2>&1 &
  pids+=($!)
  echo "$target: pid $! log $build/logs/$target.log"
done

status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
