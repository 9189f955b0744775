// GoogleTest's console dialect, full and brief, line for line, and the
// --gtest_list_tests listing.
#include <gtest/gtest.h>

#include "report/protocol_reporters.hpp"
#include "report_capture.hpp"
#include "select/plan.hpp"

namespace harness_tests {
namespace {

const harness::Failure failure{"left != right\n  left: 1\n right: 2", std::string(sample_file), 42};
const harness::CapturedOutput child_output{"child says hi", "and warns\n"};

// What the full and the brief report print of b_fails before its result: the
// child's output, each stream ended by a newline, then the failure.
const std::string b_fails_lines =
    "child says hi\nand warns\ncrates/x/tests/sample.cpp:42: Failure\nleft != right\n  left: 1\n right: 2\n";

auto console(harness::GtestConsoleStyle style) {
  return [style](harness::Output& out) { return harness::make_gtest_console_reporter(out, style); };
}

// Each "[ RUN      ]" line comes right before its own test's output and result,
// in the order the tests finished; the lists at the end are in name order.
TEST(GtestConsole, PrintsGoogleTestsLines) {
  harness::RunInfo info = sample_info();
  const harness::Selection shard{.partition = {{2, 3}}};
  info.selection = &shard;
  EXPECT_EQ(report_text(console({}), sample_events(info, failure, &child_output)),
            R"(Note: Randomizing tests' orders with a seed of 42 .
Note: This is test shard 2 of 3.
[==========] Running 4 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 4 tests from dashboard_tests
[ RUN      ] dashboard_tests.b_fails
)" + b_fails_lines +
                R"([  FAILED  ] dashboard_tests.b_fails (12 ms)
[ RUN      ] dashboard_tests.a_passes
[       OK ] dashboard_tests.a_passes (1 ms)
[ RUN      ] dashboard_tests.d_not_run
crates/x/tests/sample.cpp:30: Skipped
not run
[  SKIPPED ] dashboard_tests.d_not_run (0 ms)
[ RUN      ] dashboard_tests.c_ignored
crates/x/tests/sample.cpp:20: Skipped
needs a network
[  SKIPPED ] dashboard_tests.c_ignored (0 ms)
[----------] 4 tests from dashboard_tests (1234 ms total)

[----------] Global test environment tear-down
[==========] 4 tests from 1 test suite ran. (1234 ms total)
[  PASSED  ] 1 test.
[  SKIPPED ] 2 tests, listed below:
[  SKIPPED ] dashboard_tests.c_ignored
[  SKIPPED ] dashboard_tests.d_not_run
[  FAILED  ] 1 test, listed below:
[  FAILED  ] dashboard_tests.b_fails

 1 FAILED TEST
)");
}

// --gtest_brief=1: no header and no run lines; the text of every failure and
// skip, the failed tests' result lines, and a summary without lists.
TEST(GtestConsole, BriefPrintsFailuresAndTheSummary) {
  const harness::RunInfo info = sample_info();
  EXPECT_EQ(report_text(console({.brief = true}), sample_events(info, failure, &child_output)),
            b_fails_lines + R"([  FAILED  ] dashboard_tests.b_fails (12 ms)
crates/x/tests/sample.cpp:30: Skipped
not run
crates/x/tests/sample.cpp:20: Skipped
needs a network
[==========] 4 tests from 1 test suite ran. (1234 ms total)
[  PASSED  ] 1 test.
[  SKIPPED ] 2 tests.
)");
}

TEST(GtestConsole, PaintsTagsInGoogleTestsColours) {
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{2, std::nullopt, &info},
                                           harness::TestFinished{&a_passes, harness::Outcome::Passed, nullptr, {}},
                                           harness::TestFinished{&b_fails, harness::Outcome::Failed, &failure, {}},
                                           harness::RunFinished{{.passed = 1, .failed = 1}, {}}};
  EXPECT_EQ(report_text(console({.color = true}), events),
            "\x1b[0;32m[==========] \x1b[mRunning 2 tests from 1 test suite.\n"
            "\x1b[0;32m[----------] \x1b[mGlobal test environment set-up.\n"
            "\x1b[0;32m[----------] \x1b[m2 tests from dashboard_tests\n"
            "\x1b[0;32m[ RUN      ] \x1b[mdashboard_tests.a_passes\n"
            "\x1b[0;32m[       OK ] \x1b[mdashboard_tests.a_passes (0 ms)\n"
            "\x1b[0;32m[ RUN      ] \x1b[mdashboard_tests.b_fails\n"
            "crates/x/tests/sample.cpp:42: Failure\nleft != right\n  left: 1\n right: 2\n"
            "\x1b[0;31m[  FAILED  ] \x1b[mdashboard_tests.b_fails (0 ms)\n"
            "\x1b[0;32m[----------] \x1b[m2 tests from dashboard_tests (0 ms total)\n\n"
            "\x1b[0;32m[----------] \x1b[mGlobal test environment tear-down\n"
            "\x1b[0;32m[==========] \x1b[m2 tests from 1 test suite ran. (0 ms total)\n"
            "\x1b[0;32m[  PASSED  ] \x1b[m1 test.\n"
            "\x1b[0;31m[  FAILED  ] \x1b[m1 test, listed below:\n"
            "\x1b[0;31m[  FAILED  ] \x1b[mdashboard_tests.b_fails\n"
            "\n 1 FAILED TEST\n");
}

// No test suite runs, so there is no set-up, suite or tear-down line.
TEST(GtestConsole, EmptyRun) {
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{0, std::nullopt, &info}, harness::RunFinished{{}, {}}};
  EXPECT_EQ(report_text(console({}), events), R"([==========] Running 0 tests from 0 test suites.
[==========] 0 tests from 0 test suites ran. (0 ms total)
[  PASSED  ] 0 tests.
)");
}

// GoogleTest's "%2d FAILED TESTS": the count right-aligned in two columns.
TEST(GtestConsole, CountsManyFailures) {
  const harness::RunInfo info = sample_info();
  std::vector<harness::TestEntry> entries;
  for (const std::string_view name : {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}) {
    entries.push_back(harness::make_entry(name, sample_file, 1, nullptr));
  }
  std::vector<harness::Event> events{harness::RunStarted{entries.size(), std::nullopt, &info}};
  for (const harness::TestEntry& entry : entries) {
    events.emplace_back(harness::TestFinished{&entry, harness::Outcome::Failed, &failure, {}});
  }
  events.emplace_back(harness::RunFinished{{.failed = entries.size()}, {}});
  const std::string text = report_text(console({}), events);
  EXPECT_TRUE(text.ends_with("[  FAILED  ] dashboard_tests.t9\n\n10 FAILED TESTS\n")) << text;
  EXPECT_TRUE(text.contains("[  PASSED  ] 0 tests.\n[  FAILED  ] 10 tests, listed below:\n")) << text;
}

TEST(GtestTestList, ListsTheSuiteThenEachTestIndented) {
  const std::vector<harness::PlannedTest> tests{{&a_passes, true}, {&c_ignored, false}};
  EXPECT_EQ(harness::gtest_test_list("dashboard_tests", tests), "dashboard_tests.\n  a_passes\n  c_ignored\n");
  EXPECT_EQ(harness::gtest_test_list("dashboard_tests", {}), "");
}

}  // namespace
}  // namespace harness_tests
