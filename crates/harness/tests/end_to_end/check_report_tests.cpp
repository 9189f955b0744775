// What the runner reports for tests with non-fatal checks: checks_fixture is
// run as a child process, and each failed test must report every failure in
// the order it happened, the first as the failure's file and line and each
// later one on a line of its own as "file:line: <report>".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

// One failure of a test: the index of its `// at:` mark, and its report.
struct Expected {
  // Indexes, from 0, the lines that marked_lines gives for the test. Marks need not rise or
  // differ: fail_check_then_throw goes from mark 1 to mark 0, and both failures of the loop in
  // fail_in_loop_with_notes share mark 0.
  std::size_t mark;
  // Holds the text without its place, notes included; expected_report adds the place where the
  // runner is to print one.
  std::string report;
};

// Keyed by test name, with failures in the order they happen. No list may be empty, since
// expected_report takes its front(), and the number of entries also feeds the total checked in the
// first test.
const std::map<std::string, std::vector<Expected>>& expected_failures() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // while callers loop over it.
  static const std::map<std::string, std::vector<Expected>> failures{
      {"fail_one_check", {{0, "assertion `left == right` failed: parse_digit(\"4\") == 5\n  left: 4\n right: 5"}}},
      {"fail_every_kind",
       {{0, "assertion failed: greeting.empty()"},
        {1, "assertion `left != right` failed: greeting != \"hello\"\n  left: \"hello\"\n right: \"hello\""},
        {2, "assertion `left < right` failed: 2 < 1\n  left: 2\n right: 1"},
        {3, "assertion `left <= right` failed: 2 <= 1\n  left: 2\n right: 1"},
        {4, "assertion `left > right` failed: 1 > 2\n  left: 1\n right: 2"},
        {5, "assertion `left >= right` failed: 1 >= 2\n  left: 1\n right: 2"},
        {6,
         "assertion `left near right` failed: 1.5 near 1.0 within 0.25\n"
         "  left: 1.5\n right: 1\n  diff: 0.5\n limit: 0.25"},
        {7,
         "assertion `text contains part` failed: greeting contains \"world\"\n"
         "  text: \"hello\"\n  part: \"world\""},
        {8, "assertion `text starts with part` failed: greeting starts with 'x'\n  text: \"hello\"\n  part: \"x\""},
        {9, "assertion `text ends with part` failed: greeting ends with \"hell\"\n  text: \"hello\"\n  part: \"hell\""},
        {10, "assertion `expr throws` failed: parse_digit(\"1\") throws\n threw: nothing"},
        {11,
         "assertion `expr throws Type` failed: parse_digit(\"x\") throws std::out_of_range\n"
         " threw: std::invalid_argument: not a digit"},
        {12,
         "assertion `expr throws Type containing part` failed: parse_digit(\"x\") throws std::invalid_argument "
         "containing \"letter\"\n threw: std::invalid_argument: not a digit\n  part: \"letter\""},
        {13,
         "assertion `expr does not throw` failed: parse_digit(\"\") does not throw\n"
         " threw: std::invalid_argument: not a digit"},
        {14, "assertion `left == right` failed: greeting == \"the end\"\n  left: \"hello\"\n right: \"the end\""}}},
      {"fail_in_loop_with_notes",
       {{0,
         "assertion `left == right` failed: squares[static_cast<std::size_t>(i)] == i * i\n"
         "  left: 5\n right: 4\n  note: table squares\n  note: row 2"},
        {0,
         "assertion `left == right` failed: squares[static_cast<std::size_t>(i)] == i * i\n"
         "  left: 15\n right: 16\n  note: table squares\n  note: row 4"}}},
      {"fail_check_then_assertion",
       {{0, "assertion failed: 1 + 1 == 3\n  with: 2 == 3"}, {1, "assertion failed: 2 + 2 == 5\n  with: 4 == 5"}}},
      {"fail_check_then_throw",
       {{1, "assertion `left < right` failed: 3 < 2\n  left: 3\n right: 2"},
        {0, "test threw std::runtime_error: disk full"}}},
      {"fail_assertion_inside_check", {{0, "assertion `left == right` failed: 1 == 2\n  left: 1\n right: 2"}}},
  };
  return failures;
}

// The one failure a test reports for `failures`.
ReportedTest expected_report(const std::vector<Expected>& failures, const std::vector<int>& lines) {
  // Fields not set here keep their defaults; the caller compares just event, message, file and
  // line.
  ReportedTest test{.event = "failed", .file = CHECKS_FIXTURE_SOURCE_RELATIVE};
  // The first failure in time gives the line, even when its mark comes later in the source. at()
  // throws if the fixture has fewer marks than expected, instead of reading past the end.
  test.line = lines.at(failures.front().mark);
  test.message = failures.front().report;
  for (std::size_t i = 1; i < failures.size(); ++i) {
    test.message += "\n" CHECKS_FIXTURE_SOURCE_RELATIVE ":" + std::to_string(lines.at(failures[i].mark)) + ": " +
                    failures[i].report;
  }
  return test;
}

// Suits only runs in which some test fails, because it expects exit status 1. The arguments are
// taken by value so that the fixed ones can be put in front without touching the caller's.
std::map<std::string, ReportedTest> run_fixture(std::vector<std::string> args) {
  // The program's path has to come first, as run_process gets the program and its arguments in one
  // vector.
  args.insert(args.begin(), {CHECKS_FIXTURE_PATH, "--format", "json"});
  const ProcessResult run = run_process(args);
  // An ASSERT cannot be used in a function that returns a value, so the output is still parsed
  // after a wrong status; the child's standard error is shown to explain it.
  EXPECT_EQ(run.exit_code, 1) << run.err;
  return reported_tests(run.out);
}

TEST(CheckReport, EachFailedTestReportsEveryFailureInOrder) {
  const std::map<std::string, ReportedTest> tests = run_fixture({"--test-threads", "1"});
  // Line numbers are looked up in the fixture's source at run time, so moving its code needs no
  // change to the expectations here.
  const std::map<std::string, std::vector<int>> lines = marked_lines(CHECKS_FIXTURE_SOURCE);
  for (const auto& [name, failures] : expected_failures()) {
    SCOPED_TRACE(name);
    // Stops here on a missing test, before at() would throw and hide which name was absent.
    ASSERT_TRUE(tests.contains(name));
    const ReportedTest& test = tests.at(name);
    const ReportedTest expected = expected_report(failures, lines.at(name));
    EXPECT_EQ(test.event, "failed");
    EXPECT_EQ(test.message, expected.message);
    EXPECT_EQ(test.file, expected.file);
    EXPECT_EQ(test.line, expected.line);
  }
  for (const char* name : {"pass_checks", "pass_expected_failure_of_checks"}) {
    ASSERT_TRUE(tests.contains(name)) << name;
    EXPECT_EQ(tests.at(name).event, "ok") << name << ": " << tests.at(name).message;
  }
  // This test is left out of an ordinary run because its failed check ends the whole process; the
  // last test of this file runs it in isolation.
  EXPECT_EQ(tests.at("check_off_the_test_thread").event, "ignored");
  // The 3 are the two passing tests and the ignored one: 6 failing tests + 3 = 9. A test added to
  // the fixture must be added here too.
  EXPECT_EQ(tests.size(), expected_failures().size() + 3);
}

// Each thread records into the test it runs, and a child process passes the
// whole failure on to the parent: the reports are those of one thread.
TEST(CheckReport, SameOnManyThreadsAndInProcessesOfTheirOwn) {
  const std::map<std::string, ReportedTest> alone = run_fixture({"--test-threads", "1"});
  // The first element spells out its type so that the list's element type can be deduced; a bare
  // braced list gives none.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--test-threads", "8"}, {"--isolate", "--test-threads", "8"}}) {
    // The first argument tells the two runs apart in a failure message, so it must differ between
    // them.
    SCOPED_TRACE(args.front());
    const std::map<std::string, ReportedTest> tests = run_fixture(args);
    // Equal sizes, with each name of the first run found below, mean that both runs report the
    // same set of tests.
    ASSERT_EQ(tests.size(), alone.size());
    for (const auto& [name, test] : alone) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(tests.contains(name));
      EXPECT_EQ(tests.at(name).event, test.event);
      EXPECT_EQ(tests.at(name).message, test.message);
      EXPECT_EQ(tests.at(name).file, test.file);
      EXPECT_EQ(tests.at(name).line, test.line);
    }
  }
}

TEST(CheckReport, PrettyReportShowsEachFailureOnALineOfItsOwn) {
  // Without colour and times the output is the same on each run, so it can be compared whole.
  const ProcessResult run = run_process(
      {CHECKS_FIXTURE_PATH, "--color", "never", "--no-time", "--exact", "fail_check_then_assertion"});
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<int> lines = marked_lines(CHECKS_FIXTURE_SOURCE).at("fail_check_then_assertion");
  const std::string file = CHECKS_FIXTURE_SOURCE_RELATIVE;
  // The 8 filtered out are the fixture's 9 tests less the one selected.
  EXPECT_EQ(run.out,
            "\nrunning 1 test\ntest fail_check_then_assertion ... FAILED\n\nfailures:\n\n"
            "---- fail_check_then_assertion ----\n" +
                file + ":" + std::to_string(lines[0]) + ": assertion failed: 1 + 1 == 3\n  with: 2 == 3\n" + file +
                ":" + std::to_string(lines[1]) +
                ": assertion failed: 2 + 2 == 5\n  with: 4 == 5\n\nfailures:\n    fail_check_then_assertion\n\n"
                "test result: FAILED. 0 passed; 1 failed; 0 ignored; 8 filtered out; finished in 0.00s\n\n");
}

// A check on a thread the test started has no test to record into: the
// process ends with the failure on standard error, and under --isolate only
// that test fails, as crashed.
TEST(CheckReport, CheckOffTheTestThreadEndsTheProcess) {
  // --include-ignored is needed for the test to run at all, and --isolate keeps its end in a child
  // process, leaving the parent to write the JSON report and exit with 1.
  const std::map<std::string, ReportedTest> tests = run_fixture(
      {"--isolate", "--include-ignored", "--exact", "check_off_the_test_thread"});
  ASSERT_TRUE(tests.contains("check_off_the_test_thread"));
  const ReportedTest& test = tests.at("check_off_the_test_thread");
  const int line = marked_lines(CHECKS_FIXTURE_SOURCE).at("check_off_the_test_thread").at(0);
  EXPECT_EQ(test.event, "failed");
  EXPECT_EQ(test.failure_kind, "crashed");
  // Compared whole, so anything else the dying process wrote to standard error fails the test.
  EXPECT_EQ(test.err,
            "error: a check failed on a thread that is running no test; checks belong to the thread "
            "that runs the test\n" CHECKS_FIXTURE_SOURCE_RELATIVE ":" +
                std::to_string(line) + ": assertion `left == right` failed: 1 == 2\n  left: 1\n right: 2\n");
}

}  // namespace
}  // namespace harness_tests
