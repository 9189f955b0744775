#!/bin/sh
# The whole test suite, from a fresh clone on a fresh Debian 12 machine:
# installs what it needs (tools/install-deps.sh; as root, or it names the
# command to run first), then configures, builds and runs every test of the
# default build through ctest.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
exec cmake --workflow --preset default
