// The test lists a run prints in place of running: --list, with the tags
// under --show-tags, and GoogleTest's --gtest_list_tests.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "harness/registry.hpp"
#include "os/output.hpp"
#include "select/plan.hpp"

namespace harness {

// Writes "NAME: test" per test of `plan` to `out`, with `show_tags` followed
// by the test's tags, and returns the exit status.
//   "parses_input: test [slow, db]\n"
int list_tests(const Plan& plan, bool show_tags, Output& out);

// What --gtest_list_tests prints for `tests`: "SUITE." then "  NAME" per
// test, an ignored one's DISABLED_NAME, as CMake's gtest_discover_tests and
// gtest-parallel read it.
//   "dashboard_tests.\n  parses_empty_input\n  rejects_garbage\n"
std::string gtest_test_list(std::string_view suite, std::span<const PlannedTest> tests);

// Writes GoogleTest's listing of the tests of `tests` that `selection`
// matches, in any shard as GoogleTest's is, with `program` as the suite, and
// returns the exit status.
int list_gtest_tests(std::span<const TestEntry* const> tests, const Selection& selection, std::string_view program,
                     Output& out);

}  // namespace harness
