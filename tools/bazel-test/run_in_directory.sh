#!/usr/bin/env bash
# Runs a test executable from a folder of the runfiles tree, as ctest runs one
# from its WORKING_DIRECTORY: Bazel starts every test at the runfiles root.
#
#   run_in_directory.sh DIRECTORY EXECUTABLE [ARGUMENT...]
#
# DIRECTORY and EXECUTABLE are relative to the runfiles root. The arguments
# (the test's own and `bazel test --test_arg`) and the environment Bazel sets
# for a test pass through unchanged, and the executable replaces this shell, so
# its exit status is the test's.
set -euo pipefail
if (($# < 2)); then
  echo "usage: run_in_directory.sh DIRECTORY EXECUTABLE [ARGUMENT...]" >&2
  exit 2
fi
directory=$1
executable=$PWD/$2
shift 2
cd -- "$directory"
exec "$executable" "$@"
