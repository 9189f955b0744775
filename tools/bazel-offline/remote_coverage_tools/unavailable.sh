#!/bin/sh
# Stands in for Bazel's coverage tools in an offline build.
echo "coverage tools are not available offline: run 'bazel coverage' with network access" >&2
exit 1
