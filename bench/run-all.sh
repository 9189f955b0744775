#!/usr/bin/env bash
# Builds the bench preset and takes every figure of docs/PERFORMANCE.md:
# start-up, cost per test against GoogleTest, doctest and Catch2, the cost
# of --isolate, parallel runs, compile time, the cost of the assertions and
# note_preview. Raw results go to build/bench/results/, the tables and the
# goal table to build/bench/results/summary.md and the note_preview plot to
# docs/note_preview.svg.
#   bench/run-all.sh                 everything
#   bench/run-all.sh startup isolate only some sections: startup per_test isolate parallel compile assertions note_preview
# The goal table's "before" column is bench/goals_before.json, and this run
# is "after"; with RECORD_BEFORE=1 this run becomes bench/goals_before.json.
# COMPILE_RUNS (default 3) sets how often each suite is compiled for its
# time, COMPILE_JOBS (default: every CPU) how many files at once, BUILD_JOBS
# (default: ninja's) the build's parallelism, RESULTS (default
# build/bench/results) where the results go.
# Needs hyperfine, valgrind, python3, GoogleTest, Google Benchmark, doctest
# and Catch2 2.x.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/bench
results=$(realpath -m "${RESULTS:-$build/results}")
sections=("$@")
all_sections=(startup per_test isolate parallel compile assertions note_preview)
[[ ${#sections[@]} -gt 0 ]] || sections=("${all_sections[@]}")
for section in "${sections[@]}"; do
  [[ " ${all_sections[*]} " == *" $section "* ]] || { echo "unknown section '$section'" >&2; exit 2; }
done

cmake --preset bench >/dev/null
cmake --build --preset bench ${BUILD_JOBS:+-j "$BUILD_JOBS"}
for peer in doctest_suite_0 catch2_suite_0; do
  [[ -x $build/bench/$peer ]] || { echo "$build/bench/$peer is missing: install doctest-dev and catch2" >&2; exit 1; }
done
mkdir -p "$results"
nproc >"$results/cpus.txt"
compile_jobs=${COMPILE_JOBS:-$(nproc)}
compile_runs=${COMPILE_RUNS:-3}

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

# The programs as a program read from disk is held in the page cache, not as
# the linker left it: the pages it wrote cost the 18 MB static test
# executable 0.1 to 0.2 ms of every run here.
settle() {
  local program
  sync "$@"
  for program in "$@"; do
    dd if="$program" iflag=nocache count=0 status=none
    cat "$program" >/dev/null
  done
}

# Runs of a millisecond, on a machine whose speed drifts over minutes: the
# programs take turns, 50 runs each, six times over, and each median is of
# all 300 (merge_rounds.py).
startup() {
  [[ -f crates/app/ui/dashboard.slint ]] || { echo "crates/app/ui/dashboard.slint is missing" >&2; exit 1; }
  settle "$build/bench/empty_main" "$build/crates/app/tests/dashboard_layout_tests" "$build/bench/gtest_layout_checks"
  local round rounds=()
  for round in 1 2 3 4 5 6; do
    (cd crates/app && bench --warmup 10 --runs 50 --export-json "$results/startup_$round.json" \
       "$root/$build/bench/empty_main" \
       "$root/$build/crates/app/tests/dashboard_layout_tests" \
       "$root/$build/crates/app/tests/dashboard_layout_tests --test-threads 1" \
       "$root/$build/crates/app/tests/dashboard_layout_tests --exact dashboard_layout_tests_refresh_and_selection_defaults" \
       "$root/$build/bench/gtest_layout_checks")
    rounds+=("$results/startup_$round.json")
  done
  python3 bench/merge_rounds.py "$results/startup.json" "${rounds[@]}"
  rm -f "${rounds[@]}"
}

per_test() {
  local b=$build/bench suite
  local peers=(gtest_suite_0 gtest_suite_10000 doctest_suite_0 doctest_suite_10000 doctest_suite_100000
               catch2_suite_0 catch2_suite_10000 catch2_suite_100000)
  bench --warmup 3 --runs 15 --export-json "$results/per_test.json" \
    "$b/harness_suite_0 --test-threads 1" "$b/harness_suite_0" \
    "$b/harness_suite_10000 --test-threads 1" "$b/harness_suite_10000" \
    "$b/harness_suite_100000 --test-threads 1" "$b/harness_suite_100000" \
    "${peers[@]/#/$b/}"
  {
    for suite in harness_suite_0 harness_suite_10000 harness_suite_100000; do
      echo "$suite $(instructions "$b/$suite" --test-threads 1)"
    done
    for suite in "${peers[@]}"; do
      echo "$suite $(instructions "$b/$suite")"
    done
  } >"$results/instructions.txt"
  cat "$results/instructions.txt"
}

# --isolate's cost per test at 10 and 10,000 tests, on one thread, and that
# of starting an empty program the same way: each pair in one hyperfine run.
isolate() {
  local b=$build/bench
  bench --warmup 5 --runs 50 --export-json "$results/isolate_small.json" \
    "$b/harness_suite_10 --test-threads 1" "$b/harness_suite_10 --test-threads 1 --isolate"
  bench --warmup 1 --runs 10 --export-json "$results/isolate_large.json" \
    "$b/harness_suite_10000 --test-threads 1" "$b/harness_suite_10000 --test-threads 1 --isolate" \
    "$b/spawn_runs 0 $b/empty_main_static" "$b/spawn_runs 10000 $b/empty_main_static"
}

# The 15 tests on one thread, on the default threads and under ctest, and
# the floor: the same work on 15 plain threads, in the same hyperfine run.
parallel() {
  local b=$build/bench
  bench --warmup 1 --runs 10 --export-json "$results/parallel.json" \
    "$b/parallel_tests --test-threads 1" "$b/parallel_tests" \
    "ctest --test-dir $b/parallel_ctest -j $(nproc) --quiet" "$b/parallel_floor"
  # Each run's wall time and JSON report, whose exec_time says how long the slowest test took.
  rm -rf "$results/parallel_runs"
  mkdir -p "$results/parallel_runs"
  "$b/spawn_runs" --save "$results/parallel_runs" 10 "$b/parallel_tests" --format json
}

# 10,000 trivial tests and 10,000 of one comparing assertion, in files of 250,
# and each framework's header alone, compiled as the build compiles them.
compile() {
  python3 bench/compile_times.py "$build" "$results/compile.json" "$compile_jobs" "$compile_runs" \
    harness_suite_10000 gtest_suite_10000 doctest_suite_10000 catch2_suite_10000 \
    harness_equal_10000 gtest_equal_10000 doctest_equal_10000 catch2_equal_10000 \
    harness_header gtest_header doctest_header catch2_header
}

# 10,000 tests of four comparisons each, ours and GoogleTest's: to compile and to run.
assertions() {
  local b=$build/bench suites=() commands=() kind
  for kind in compare check; do
    [[ -x $b/harness_${kind}_10000 ]] || continue
    suites+=("harness_${kind}_10000" "gtest_${kind}_10000")
    commands+=("$b/harness_${kind}_10000 --test-threads 1" "$b/harness_${kind}_10000" "$b/gtest_${kind}_10000")
  done
  bench --warmup 3 --runs 15 --export-json "$results/assertions.json" \
    "$b/harness_suite_0 --test-threads 1" "$b/harness_suite_0" "$b/gtest_suite_0" "${commands[@]}"
  python3 bench/compile_times.py "$build" "$results/compile_assertions.json" "$compile_jobs" "$compile_runs" \
    "${suites[@]}"
}

note_preview() {
  "$build/bench/note_preview_benchmark" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/note_preview.json" --benchmark_out_format=json
  python3 bench/plot_note_preview.py "$results/note_preview.json" docs/note_preview.svg
}

# The load average (1, 5 and 15 minutes) at a section's start and end: the
# machine may be shared.
loadavg() { echo "$1 $(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/load_$2.txt"; }

for section in "${sections[@]}"; do
  rm -f "$results/load_$section.txt"
  loadavg start "$section"
  "$section"
  loadavg end "$section"
done
if [[ ${RECORD_BEFORE:-0} == 1 ]]; then
  python3 bench/summarize.py "$results" --record-before bench/goals_before.json | tee "$results/summary.md"
else
  python3 bench/summarize.py "$results" --before bench/goals_before.json | tee "$results/summary.md"
fi
