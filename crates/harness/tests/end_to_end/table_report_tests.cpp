// What the runner does with table tests: tables_fixture is run as a child
// process, and each case must be a test of its own, "<test>/<case>", listed in
// name order among the other tests, selected, sharded, run in a process of its
// own and reported like any test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

// Kept in name order, because one test compares it with the listing as printed and another with a
// sorted vector. Its size counts too: three shards are expected to hold three names each, so a
// case added to the fixture changes both.
const std::vector<std::string> all_tests = {
    "draws_shape/circle",         "draws_shape/square",           "parses_nothing",
    "parses_number/digit",        "parses_number/sign",           "parses_number/two_digits",
    "square_is_not_negative/one", "square_is_not_negative/three", "square_is_not_negative/zero"};

// The names `--list` prints for `args`, checking each line's form.
std::vector<std::string> listed(std::vector<std::string> args) {
  // The program and --list go in front of the caller's arguments, so listed({}) is a plain --list.
  args.insert(args.begin(), {TABLES_FIXTURE_PATH, "--list"});
  const ProcessResult run = run_process(args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> names;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.ends_with(": test")) << line;
    // A line shorter than the suffix wraps the unsigned subtraction to a huge count, and substr
    // then keeps the whole line, so the comparison in the caller still shows it.
    names.push_back(line.substr(0, line.size() - std::string(": test").size()));
  }
  return names;
}

TEST(TableReport, ListsEachCaseByItsFullNameInNameOrder) { EXPECT_EQ(listed({}), all_tests); }

// An empty selected means that the arguments match nothing, which listed() still expects to end
// with exit code 0.
struct SelectionCase {
  std::vector<std::string> args;
  std::vector<std::string> selected;
};

TEST(TableReport, SelectsCasesByNameLikeAnyTest) {
  // The name of the table test alone is no test's exact name, so --exact parses_number selects
  // nothing. The partition is taken after the filter and deals the names out in turn: of one,
  // three and zero, shard 2/2 gets the second, three.
  const SelectionCase cases[] = {
      {{"parses_number/"}, {"parses_number/digit", "parses_number/sign", "parses_number/two_digits"}},
      {{"--exact", "parses_number/sign"}, {"parses_number/sign"}},
      {{"--exact", "parses_number"}, {}},
      {{"--skip", "/"}, {"parses_nothing"}},
      {{"square_is", "--partition", "2/2"}, {"square_is_not_negative/three"}},
  };
  for (const SelectionCase& selection : cases) {
    SCOPED_TRACE(selection.args.front());
    EXPECT_EQ(listed(selection.args), selection.selected);
  }
}

// The shards between them list every case once.
TEST(TableReport, ShardsShareTheCases) {
  std::vector<std::string> together;
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    const std::vector<std::string> names = listed({"--partition", shard});
    EXPECT_EQ(names.size(), 3u) << shard;
    together.insert(together.end(), names.begin(), names.end());
  }
  // Each shard is in name order but the joined list need not be. Sorting keeps duplicates, so the
  // comparison fails for a case listed twice as well as for one left out.
  std::ranges::sort(together);
  EXPECT_EQ(together, all_tests);
}

// Runs the fixture with JSON output, checks its exit code against exit_code and returns the
// reported tests by full name.
std::map<std::string, ReportedTest> run_fixture(std::vector<std::string> args, int exit_code) {
  args.insert(args.begin(), {TABLES_FIXTURE_PATH, "--format", "json"});
  const ProcessResult run = run_process(args);
  EXPECT_EQ(run.exit_code, exit_code) << run.err;
  return reported_tests(run.out);
}

TEST(TableReport, ReportsEachCaseAsATestOfItsOwn) {
  // The expected line is looked up in the fixture's source by its mark, so edits that move the
  // assertion need no change here.
  const int line = marked_lines(TABLES_FIXTURE_SOURCE).at("parses_number/sign").at(0);
  for (const char* mode : {"--test-threads=1", "--isolate"}) {
    SCOPED_TRACE(mode);
    const std::map<std::string, ReportedTest> tests = run_fixture({mode}, 1);
    // The loop below checks just the names that were reported, so without this an empty report
    // would pass.
    ASSERT_EQ(tests.size(), all_tests.size());
    for (const auto& [name, test] : tests) {
      SCOPED_TRACE(name);
      if (name == "parses_number/sign") {
        EXPECT_EQ(test.event, "failed");
        // The message must carry this case's own value: the text -3 was parsed to -3 where the
        // table expects 3.
        EXPECT_EQ(test.message,
                  "assertion `left == right` failed: parse(param.text) == param.value\n"
                  "  left: -3\n right: 3\n  note: text -3");
        EXPECT_EQ(test.file, TABLES_FIXTURE_SOURCE_RELATIVE);
        EXPECT_EQ(test.line, line);
      } else if (name.starts_with("draws_shape/")) {
        // Neither mode asks for ignored tests, so both cases are reported with the reason they are
        // ignored and do not affect the exit code.
        EXPECT_EQ(test.event, "ignored");
        EXPECT_EQ(test.message, "no canvas");
      } else {
        EXPECT_EQ(test.event, "ok") << test.message;
      }
    }
  }
}

// Each case's body gets its own value, in a process of its own too.
TEST(TableReport, EachCaseGetsItsOwnValue) {
  // --ignored leaves just the two draws_shape cases. Their shared body asserts that param is
  // Circle, so circle passes and square, printed as Shape(1), fails and makes the exit code 1. Had
  // both received the same value, their results would be equal.
  const std::map<std::string, ReportedTest> tests = run_fixture({"--isolate", "--ignored"}, 1);
  ASSERT_EQ(tests.size(), 2u);
  EXPECT_EQ(tests.at("draws_shape/circle").event, "ok");
  EXPECT_EQ(tests.at("draws_shape/square").event, "failed");
  EXPECT_EQ(tests.at("draws_shape/square").message,
            "assertion failed: param == Shape::Circle\n"
            "  left: (anonymous namespace)::Shape(1)\n right: (anonymous namespace)::Shape(0)");
}

TEST(TableReport, JunitNamesEachCase) {
  // --no-time makes the time 0.000, so the whole element can be compared as text. The run is made
  // directly because run_fixture reads JSON.
  const ProcessResult run = run_process(
      {TABLES_FIXTURE_PATH, "--format", "junit", "--no-time", "--exact", "parses_number/digit"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(
      run.out.contains("    <testcase name=\"parses_number/digit\" classname=\"tables_fixture\" time=\"0.000\"/>\n"))
      << run.out;
}

}  // namespace
}  // namespace harness_tests
