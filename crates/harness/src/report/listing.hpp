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
// With `json`, libtest's JSON listing instead, an object per line: a
// "discovery" event, a "discovered" one per test with where its name stands
// in its source file, then the counts:
//   {"type":"test","event":"discovered","name":"parses_input","ignore":false,"ignore_message":"",
//    "source_path":"crates/x/tests/x.cpp","start_line":7,"start_col":14,"end_line":7,"end_col":26}
int list_tests(const Plan& plan, bool show_tags, bool json, Output& out);

// What --gtest_list_tests prints for `tests`: "SUITE." then "  NAME" per
// test, an ignored one's DISABLED_NAME, as CMake's gtest_discover_tests and
// gtest-parallel read it.
//   "dashboard_tests.\n  parses_empty_input\n  rejects_garbage\n"
std::string gtest_test_list(std::string_view suite, std::span<const PlannedTest> tests);

// GoogleTest's listing file, XML or JSON, as --gtest_output asks for one
// with --gtest_list_tests; `out` is null when none is asked for.
struct GtestListFile {
  Output* out = nullptr;
  bool json = false;
};

// What the listing file holds: the tests registered, then those `tests`
// lists, each with its file and line, as GoogleTest 1.12 writes them.
//   <testcase name="DISABLED_slow" file="crates/x/tests/x.cpp" line="12" />
std::string gtest_list_file(std::string_view suite, std::size_t registered, std::span<const PlannedTest> tests,
                            bool json);

// Writes GoogleTest's listing of the tests of `tests` that `selection`
// matches, in any shard as GoogleTest's is, with `program` as the suite, to
// `out` and the listing file, and returns the exit status.
int list_gtest_tests(std::span<const TestEntry* const> tests, const Selection& selection, std::string_view program,
                     Output& out, const GtestListFile& file = {});

}  // namespace harness
