#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over the harness's and the
# application's code: every source under crates/*/src and every header under
# crates/*/include (some are included by no source), in parallel, one process
# per core. Fails, showing the findings, when clang-tidy finds anything. Reads
# the compile commands of a configured build (default build/default, which
# `cmake --preset default` makes). CLANG_TIDY picks the binary (default:
# clang-tidy-19, of the clang-19 build's version).
#   tools/check-tidy.sh                   # check, with build/default
#   tools/check-tidy.sh build/clang       # with another build's commands
set -euo pipefail
cd "$(dirname "$0")/.."

clang_tidy="${CLANG_TIDY:-clang-tidy-19}"
build="${1:-build/default}"
if [[ $# -gt 1 ]]; then
  echo "usage: $0 [build-directory]" >&2
  exit 2
fi
if ! command -v "$clang_tidy" >/dev/null; then
  echo "check-tidy: $clang_tidy is missing; tools/install-deps.sh --ci installs it (Debian: clang-tidy-19)" >&2
  exit 1
fi
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "check-tidy: no $build/compile_commands.json; configure first: cmake --preset default" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -- 'crates/*/src/*.cpp' 'crates/*/include/*.hpp')
findings=$(mktemp)
trap 'rm -f "$findings"' EXIT

# Each file's output is written at once when its check ends, so that files
# checked side by side do not mix their lines; a file with findings fails.
# shellcheck disable=SC2016 # expanded by the shell that xargs starts
check_one='out=$("$0" -p "$1" --quiet --warnings-as-errors="*" "$2" 2>&1) || { printf "%s\n" "$out"; exit 1; }'
status=0
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c "$check_one" "$clang_tidy" "$build" >"$findings" || status=$?

if [[ $status -ne 0 ]]; then
  # A header's finding comes once from each file that includes it: each is
  # shown once, with its notes, without clang's counts of warnings.
  awk '/^[0-9]+ warnings? (generated|treated as errors?)\.$/ { next }
       /^[^ ].*:[0-9]+:[0-9]+: error: / { shown = !($0 in seen); seen[$0] = 1; if (shown) count++ }
       shown { print }
       END { printf "check-tidy: %s", count ? count " finding" (count == 1 ? "" : "s") : "failed" > "/dev/stderr" }' \
    shown=1 "$findings"
  echo " ($("$clang_tidy" --version | grep -m1 version)); see .clang-tidy" >&2
  exit 1
fi
echo "check-tidy: all ${#files[@]} files pass .clang-tidy"
