#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS (default 60)
# on a scratch copy of its seed corpus. Exits non-zero when a target crashes
# or finds a mismatch, after printing the input that caused it as a hex dump.
#   fuzz/run.sh          # 60 s per target
#   fuzz/run.sh 600      # ten minutes per target
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]  (a whole number of seconds per target, default 60)" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build="$root/build/fuzz/fuzz"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=()
for corpus in "$root"/fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp -R "$corpus". "$work/$target/corpus/"
  echo "== $target: $seconds s"
  # A target's dictionary, where it has one, names the tokens its input is made of.
  dict=()
  if [[ -f "$root/fuzz/$target.dict" ]]; then dict=(-dict="$root/fuzz/$target.dict"); fi
  status=0
  "$build/$target" -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
    >"$work/$target/log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$work/$target/log" || true
  if [[ $status -ne 0 ]]; then
    failed+=("$target")
    tail -n 60 "$work/$target/log"
    for input in "$work/$target/artifacts"/*; do
      [[ -e "$input" ]] || continue
      echo "-- input that failed $target ($(basename "$input")):"
      od -An -tx1 -v "$input"
      mkdir -p "$root/fuzz/findings/$target"
      cp "$input" "$root/fuzz/findings/$target/"
    done
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "FAILED: ${failed[*]} (inputs kept in fuzz/findings/)" >&2
  exit 1
fi
echo "all fuzz targets ran $seconds s each without a finding"
