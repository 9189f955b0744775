#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says: shows
# clang-format's complaints and fails when any file would change. With --fix,
# formats those files in place instead. The tree is formatted with
# clang-format 14 (Debian 12's clang-format-14): other versions lay out some
# lines differently, so the script takes no other. CLANG_FORMAT picks the
# binary (default: clang-format-14).
#   tools/check-format.sh          # check
#   tools/check-format.sh --fix    # reformat
set -euo pipefail
cd "$(dirname "$0")/.."

version=14
clang_format="${CLANG_FORMAT:-clang-format-$version}"
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: $clang_format is missing; tools/install-deps.sh --ci installs it (Debian: clang-format-$version)" >&2
  exit 1
fi
if ! "$clang_format" --version | grep -q "clang-format version $version\."; then
  echo "check-format: $clang_format is not clang-format $version: $("$clang_format" --version)" >&2
  exit 1
fi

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
