#!/usr/bin/env bash
# The cost per test of the console's status line: 10,000 trivial tests on one
# thread, their pretty report on a pseudo-terminal (hyperfine run inside
# script(1), which drains the terminal into /dev/null) with the line on and
# off, and on a pipe, where it is off, with and without --progress never.
#   bench/progress-cost.sh    (after cmake --preset bench and a build of harness_suite_10000)
# Results: build/bench/results/progress_{terminal,pipe}.json and a line per
# command on standard output: mean and per-test difference from the first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
b=build/bench/bench
results=$(realpath -m "${RESULTS:-build/bench/results}")
mkdir -p "$results"
suite="$b/harness_suite_10000 --test-threads 1"
runs=${RUNS:-20}
script -qefc "hyperfine -N --output=inherit --style none --warmup 3 --runs $runs \
  --export-json $results/progress_terminal.json \
  '$suite --progress never' '$suite --progress always'" /dev/null >/dev/null
hyperfine -N --output=pipe --style none --warmup 3 --runs "$runs" --export-json "$results/progress_pipe.json" \
  "$suite" "$suite --progress never" >/dev/null
# Instructions (callgrind's Ir), which the machine's load leaves alone.
cg() { echo "valgrind --tool=callgrind --callgrind-out-file=$1.cg"; }
for mode in never always; do
  out=$(mktemp)
  script -qec "$(cg "$out") $suite --progress $mode" /dev/null >/dev/null 2>&1
  echo "instructions, terminal, --progress $mode: $(sed -n 's/^summary: *//p' "$out.cg")"
  rm -f "$out" "$out.cg"
done
for flag in "" "--progress never"; do
  out=$(mktemp)
  # shellcheck disable=SC2086
  $(cg "$out") $suite $flag >/dev/null 2>&1
  echo "instructions, pipe, ${flag:-default}: $(sed -n 's/^summary: *//p' "$out.cg")"
  rm -f "$out" "$out.cg"
done
python3 - "$results" <<'PY'
import json, sys
for name in ("progress_terminal", "progress_pipe"):
    runs = json.load(open(f"{sys.argv[1]}/{name}.json"))["results"]
    base = runs[0]["median"]
    for run in runs:
        per_test_us = (run["median"] - base) / 10000 * 1e6
        print(f"{name}: {run['command']}: median {run['median'] * 1e3:.2f} ms "
              f"(min {run['min'] * 1e3:.2f}), {per_test_us:+.3f} us per test against the first")
PY
