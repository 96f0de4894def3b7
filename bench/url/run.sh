#!/bin/sh
# Runs bench_url and Node's built-in URL over the valid inputs of
# urltestdata.json in the same run and prints both rates and their ratio.
# Builds nothing: build bench_url first (cmake --build <dir> --target bench_url).
#
# usage: bench/url/run.sh <path-to-bench_url> [urltestdata.json] [seconds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:?usage: run.sh <path-to-bench_url> [urltestdata.json] [seconds]}
data=${2:-$here/../../../shared/testdata/wpt/urltestdata.json}
seconds=${3:-3}

ours=$("$bench" "$data" --seconds "$seconds")
echo "$ours"
theirs=$(node "$here/bench_url.js" "$data" "$seconds")
echo "$theirs"
a=$(echo "$ours" | sed -n 's/^zelvo parses\/s: //p')
b=$(echo "$theirs" | sed -n 's/^node parses\/s: //p')
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio zelvo/node: %.2f\n", a / b }'
