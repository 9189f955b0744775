#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says: shows
# clang-format's complaints and fails when any file would change. With --fix,
# formats those files in place instead. CLANG_FORMAT picks the binary
# (default: clang-format).
#   tools/check-format.sh          # check
#   tools/check-format.sh --fix    # reformat
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format="${CLANG_FORMAT:-clang-format}"
mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cc')

if [[ "${1:-}" == "--fix" ]]; then
  "$clang_format" -i -- "${files[@]}"
  exit 0
elif [[ $# -gt 0 ]]; then
  echo "usage: $0 [--fix]" >&2
  exit 2
fi

status=0
output=$("$clang_format" --dry-run -Werror -- "${files[@]}" 2>&1) || status=$?
if [[ $status -ne 0 ]]; then
  printf '%s\n' "$output"
  unformatted=$(printf '%s\n' "$output" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' | sort -u | wc -l)
  if [[ $unformatted -eq 0 ]]; then
    echo "check-format: $clang_format failed" >&2
  else
    echo "check-format: $unformatted of ${#files[@]} files need formatting ($("$clang_format" --version)); tools/check-format.sh --fix formats them" >&2
  fi
  exit 1
fi
echo "check-format: all ${#files[@]} files match .clang-format"
