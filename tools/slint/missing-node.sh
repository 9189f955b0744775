#!/bin/sh
# Stands in for the layout checks when CMake found no node: skips them, or
# fails them when CI is set, as the checks themselves do for a missing
# prerequisite.
if [ -n "${CI:-}" ]; then
    echo "FAIL: node is not installed"
    echo "  install with: apt-get install -y nodejs npm"
    echo "  (CI is set: a missing prerequisite fails instead of skipping)"
    exit 1
fi
echo "SKIP: node is not installed"
echo "  install with: apt-get install -y nodejs npm"
exit 77
