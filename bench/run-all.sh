#!/usr/bin/env bash
# Builds the bench preset and takes every figure of docs/PERFORMANCE.md:
# start-up, harness cost per test, parallel runs, compile time and
# note_preview. Raw results go to build/bench/results/, the tables to
# build/bench/results/summary.md and the note_preview plot to
# docs/note_preview.svg.
#   bench/run-all.sh            everything
#   bench/run-all.sh startup    only some sections: startup per_test parallel compile note_preview
# COMPILE_RUNS (default 3) and GTEST_COMPILE_RUNS (default 1: some 12 minutes a
# run) set how often each suite is compiled for its time.
# Needs hyperfine, valgrind, python3, GoogleTest and Google Benchmark.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/bench
results=$build/results
sections=("$@")
[[ ${#sections[@]} -gt 0 ]] || sections=(startup per_test parallel compile note_preview)

cmake --preset bench >/dev/null
cmake --build --preset bench
mkdir -p "$results"
nproc >"$results/cpus.txt"

# hyperfine, with each program's output read through a pipe, as a report to a
# terminal multiplexer or CI log would be.
bench() { hyperfine -N --output=pipe --style basic "$@"; }

# Total instructions (callgrind's Ir) of one run of a command.
instructions() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  sed -n 's/^summary: *//p' "$out"
  rm -f "$out"
}

startup() {
  [[ -f crates/app/ui/dashboard.slint ]] || { echo "crates/app/ui/dashboard.slint is missing" >&2; exit 1; }
  (cd crates/app && bench --warmup 20 --runs 300 --export-json "$root/$results/startup.json" \
     "$root/$build/bench/empty_main" \
     "$root/$build/crates/app/tests/dashboard_layout_tests" \
     "$root/$build/crates/app/tests/dashboard_layout_tests --test-threads 1" \
     "$root/$build/bench/gtest_layout_checks")
}

per_test() {
  local b=$build/bench
  bench --warmup 3 --runs 15 --export-json "$results/per_test.json" \
    "$b/harness_suite_0 --test-threads 1" "$b/harness_suite_0" \
    "$b/harness_suite_10000 --test-threads 1" "$b/harness_suite_10000" \
    "$b/harness_suite_100000 --test-threads 1" "$b/harness_suite_100000" \
    "$b/gtest_suite_0" "$b/gtest_suite_10000"
  {
    for suite in harness_suite_0 harness_suite_10000 harness_suite_100000; do
      echo "$suite $(instructions "$b/$suite" --test-threads 1)"
    done
    for suite in gtest_suite_0 gtest_suite_10000; do
      echo "$suite $(instructions "$b/$suite")"
    done
  } >"$results/instructions.txt"
  cat "$results/instructions.txt"
}

parallel() {
  local b=$build/bench
  bench --warmup 1 --runs 10 --export-json "$results/parallel.json" \
    "$b/parallel_tests --test-threads 1" "$b/parallel_tests" \
    "ctest --test-dir $b/parallel_ctest -j $(nproc) --quiet"
}

compile() {
  local harness_command gtest_command
  harness_command=$(python3 bench/compile_command.py "$build" harness_suite_10000.cpp)
  gtest_command=$(python3 bench/compile_command.py "$build" gtest_suite_10000.cpp)
  (cd "$build" &&
     hyperfine -N --style basic --runs "${COMPILE_RUNS:-3}" --export-json "$root/$results/compile_harness.json" \
       "$harness_command" &&
     hyperfine -N --style basic --runs "${GTEST_COMPILE_RUNS:-1}" --export-json "$root/$results/compile_gtest.json" \
       "$gtest_command")
}

note_preview() {
  "$build/bench/note_preview_benchmark" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/note_preview.json" --benchmark_out_format=json
  python3 bench/plot_note_preview.py "$results/note_preview.json" docs/note_preview.svg
}

for section in "${sections[@]}"; do
  case $section in
    startup | per_test | parallel | compile | note_preview) "$section" ;;
    *) echo "unknown section '$section'" >&2; exit 2 ;;
  esac
done
python3 bench/summarize.py "$results" | tee "$results/summary.md"
