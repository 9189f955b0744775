#!/bin/sh
# Installs what the test suite needs on Debian 12: its Debian packages, then
# the npm packages of the Slint checks (tools/slint/install-deps.sh). With
# --ci, also what the other CI builds and checks need: clang-19 and its fuzzing
# runtime, clang-format-14, clang-tidy-19, Google Benchmark, doctest, Catch2 and
# valgrind.
#
# Installing takes root. Run by another user, it installs nothing when
# packages are missing: it prints the one apt-get command to run and exits 1.
# Safe to run again; apt is only asked for packages not installed yet.
set -eu
cd "$(dirname "$0")/.."

# The build, the suite's oracles (GoogleTest, nlohmann-json, expat, xmllint),
# the clients it drives (Bazel, lit, prove, meson, pkg-config) and Python for its scripts.
packages="cmake ninja-build g++ python3 libgtest-dev nlohmann-json3-dev libexpat1-dev libxml2-utils
bazel-bootstrap llvm-19-tools perl pkg-config meson"
if [ "${1:-}" = --ci ]; then
    packages="$packages clang-19 libclang-rt-19-dev clang-format-14 clang-tidy-19 libbenchmark-dev doctest-dev catch2 valgrind"
fi

# The packages of the list given that are not installed.
missing_of() {
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            printf ' %s' "$package"
        fi
    done
}

# shellcheck disable=SC2086 # one word per package
missing=$(missing_of $packages)
if [ "$(id -u)" -ne 0 ]; then
    # shellcheck disable=SC2046,SC2086
    everything="$missing$(missing_of $(sh tools/slint/install-deps.sh --packages))"
    if [ -n "$everything" ]; then
        echo "install-deps: missing$everything; install them as root, then run this again:" >&2
        echo "  sudo apt-get install$everything" >&2
        exit 1
    fi
elif [ -n "$missing" ]; then
    echo "install-deps: apt-get install$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086 # one word per package
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

sh tools/slint/install-deps.sh
