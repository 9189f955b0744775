#!/usr/bin/env bash
# The Bazel build and tests, offline, as CI runs them: builds every target and
# runs every test with Debian's Bazel 4 (package bazel-bootstrap) through the
# offline wrapper. Arguments are added to both commands, e.g. --test_output=all.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v "${BAZEL:-bazel}" >/dev/null; then
  echo "bazel not found: apt-get install bazel-bootstrap (or set BAZEL)" >&2
  exit 1
fi

echo "::: bazel build //..."
tools/bazel-offline/bazel build "$@" //...
echo "::: bazel test //..."
tools/bazel-offline/bazel test "$@" //...
