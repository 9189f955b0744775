// What the runner reports for tests with a fixture: fixtures_fixture is run
// in processes of their own, so that what each test printed shows the order
// of set-up, body and tear-down, and each failure must be the set-up's, the
// body's or the tear-down's own, with its file and line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

struct Expected {
  std::string event;
  std::string message;  // "{file}:{N}: " stands for the file and the N-th mark's line
  std::string out;
};

const std::map<std::string, Expected>& expected_tests() {
  static const std::map<std::string, Expected> tests{
      {"pass_with_fixture", {"ok", "", "set up\nbody\ntorn down\n"}},
      {"pass_with_a_fresh_fixture", {"ok", "", "set up\ntorn down\n"}},
      {"pass_expected_failure_with_fixture", {"ok", "", "set up\ntorn down\n"}},
      {"fail_in_body",
       {"failed",
        "assertion `left == right` failed: fixture.books.front() == \"Dubliners\"\n"
        "  left: \"Emma\"\n right: \"Dubliners\"",
        "set up\nbody\ntorn down\n"}},
      // The body never runs after a failed set-up.
      {"fail_set_up_assertion",
       {"failed", "assertion failed: std::string(\"db\").empty()\n  note: opening the database", ""}},
      {"fail_set_up_throws", {"failed", "set-up of ThrowingSetUp threw std::runtime_error: no database", ""}},
      // The body's check first, then the tear-down's, which stands earlier in the file.
      {"fail_tear_down_check",
       {"failed",
        "assertion failed: fixture.open_files == 1\n  with: 0 == 1\n{file}:0: assertion `left == right` failed: "
        "open_files == 0\n"
        "  left: 2\n right: 0\n  note: tear-down",
        ""}},
  };
  return tests;
}

// The line each failed test's failure is located at: that of its first failure.
const std::map<std::string, std::size_t> located_at_mark{
    {"fail_in_body", 0}, {"fail_set_up_assertion", 0}, {"fail_set_up_throws", 0}, {"fail_tear_down_check", 1}};

std::string with_lines(std::string message, const std::vector<int>& lines) {
  const std::string placeholder = "{file}:0";
  if (const std::size_t at = message.find(placeholder); at != std::string::npos) {
    message.replace(at, placeholder.size(), FIXTURES_FIXTURE_SOURCE_RELATIVE ":" + std::to_string(lines.at(0)));
  }
  return message;
}

TEST(FixtureReport, SetUpBodyAndTearDownEachReportTheirOwnFailure) {
  const ProcessResult run = run_process({FIXTURES_FIXTURE_PATH, "--isolate", "--show-output", "--format", "json"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const std::map<std::string, ReportedTest> tests = reported_tests(run.out);
  const std::map<std::string, std::vector<int>> lines = marked_lines(FIXTURES_FIXTURE_SOURCE);
  ASSERT_EQ(tests.size(), expected_tests().size());
  for (const auto& [name, expected] : expected_tests()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(tests.contains(name));
    const ReportedTest& test = tests.at(name);
    EXPECT_EQ(test.event, expected.event);
    EXPECT_EQ(test.out, expected.out);
    if (expected.event == "ok") {
      EXPECT_EQ(test.message, "");
      continue;
    }
    EXPECT_EQ(test.message, with_lines(expected.message, lines.at(name)));
    EXPECT_EQ(test.file, FIXTURES_FIXTURE_SOURCE_RELATIVE);
    EXPECT_EQ(test.line, lines.at(name).at(located_at_mark.at(name)));
  }
}

// In one process the failures are the same: a fixture is made afresh for each
// test, and a failed set-up leaves nothing behind for the next.
// The tests print, so the report goes to a log file.
TEST(FixtureReport, SameInOneProcess) {
  const ProcessResult isolated = run_process({FIXTURES_FIXTURE_PATH, "--isolate", "--format", "json"});
  const std::string log =
      (std::filesystem::temp_directory_path() / ("fixture_report_" + std::to_string(::getpid()) + ".jsonl")).string();
  const ProcessResult together = run_process(
      {FIXTURES_FIXTURE_PATH, "--test-threads", "1", "--format", "json", "--logfile", log});
  EXPECT_EQ(together.exit_code, 1);
  std::ifstream file(log);
  const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove(log);
  const std::map<std::string, ReportedTest> expected = reported_tests(isolated.out);
  const std::map<std::string, ReportedTest> tests = reported_tests(report);
  ASSERT_EQ(tests.size(), expected.size());
  for (const auto& [name, test] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tests.at(name).event, test.event);
    EXPECT_EQ(tests.at(name).message, test.message);
    EXPECT_EQ(tests.at(name).line, test.line);
  }
}

}  // namespace
}  // namespace harness_tests
