// The harness's entry: runs the registry as the command line asks.
#pragma once

#include "harness/registry.hpp"

namespace harness {

// Exit statuses of test_main.
inline constexpr int exit_success = 0;      // no selected test failed (also: none selected)
inline constexpr int exit_test_failed = 1;  // a selected test failed
inline constexpr int exit_usage_error = 2;  // the command line, or the environment's shard, was not understood
// An --isolate run cut short by SIGINT or SIGTERM, once it has reported what it
// stopped, exits with this plus the signal's number (130, 143): the status a
// shell gives a process that signal killed.
inline constexpr int exit_interrupted = 128;
inline constexpr int exit_write_error = 3;  // the report could not be written in full
inline constexpr int exit_no_tests = 4;     // none selected, under --no-tests fail (cargo-nextest's status)

// Reads the command line, runs the selected tests of `registry` in name order
// (whatever order the registry lists them in), reports on standard output (as
// it was when the run started, whatever the tests do to descriptor 1) and
// returns the process's exit status. A registry that names two tests alike,
// or a test with a control character, is refused with exit_usage_error before
// anything runs.
int test_main(TestList registry, int argc, const char* const* argv);

}  // namespace harness
