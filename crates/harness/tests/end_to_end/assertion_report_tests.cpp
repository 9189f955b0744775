// What the runner reports for each kind of assertion: assertions_fixture is
// run as a child process and its JSON report must give every failure its exact
// message, the fixture's file and the line of the failed check.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

// Every failing test of the fixture and its whole message.
const std::map<std::string, std::string>& expected_failures() {
  // Keyed by test name, built on the first call and kept for the life of the process, so the
  // returned reference stays valid. Messages quote the assertion's source text, so rewording an
  // expression in the fixture means changing its entry here too. In fail_near_rel the limit of 150
  // is 0.125 of 1200, the larger operand, which outweighs the absolute tolerance of 1; scaling by
  // 1000 would give 125.
  static const std::map<std::string, std::string> failures{
      {"fail_ne",
       "assertion `left != right` failed: std::string(\"same\") != \"same\"\n"
       "  left: \"same\"\n right: \"same\""},
      {"fail_lt", "assertion `left < right` failed: queue.size() < 3\n  left: 5\n right: 3"},
      {"fail_le", "assertion `left <= right` failed: 0u <= -1\n  left: 0\n right: -1"},
      {"fail_gt", "assertion `left > right` failed: \"apple\" > \"banana\"\n  left: \"apple\"\n right: \"banana\""},
      {"fail_ge", "assertion `left >= right` failed: std::nan(\"\") >= 0.0\n  left: nan\n right: 0"},
      {"fail_near_abs",
       "assertion `left near right` failed: std::sqrt(2.0) near 1.41 within 1e-3\n"
       "  left: 1.4142135623730951\n right: 1.41\n  diff: 0.004213562373095225\n limit: 0.001"},
      {"fail_near_rel",
       "assertion `left near right` failed: 1200.0 near 1000.0 within "
       "harness::Tolerance{.abs = 1, .rel = 0.125}\n"
       "  left: 1200\n right: 1000\n  diff: 200\n limit: 150"},
      {"fail_near_nan",
       "assertion `left near right` failed: nan near nan within 1.0\n"
       "  left: nan\n right: nan\n  diff: nan\n limit: 1"},
      {"fail_contains",
       "assertion `text contains part` failed: greeting contains \"world\"\n"
       "  text: \"hello\\tthere\"\n  part: \"world\""},
      {"fail_starts_with",
       "assertion `text starts with part` failed: std::string_view(\"dashboard\") starts with "
       "\"\\\"dash\"\n  text: \"dashboard\"\n  part: \"\\\"dash\""},
      {"fail_ends_with",
       "assertion `text ends with part` failed: \"line\\n\" ends with '\\r'\n"
       "  text: \"line\\n\"\n  part: \"\\r\""},
      {"fail_throws", "assertion `expr throws` failed: parse_digit(\"7\") throws\n threw: nothing"},
      {"fail_throws_as",
       "assertion `expr throws Type` failed: parse_digit(\"12\") throws ParseError\n"
       " threw: std::invalid_argument: not one character"},
      {"fail_throws_with",
       "assertion `expr throws Type containing part` failed: parse_digit(\"x\") throws "
       "ParseError containing \"a number\"\n"
       " threw: (anonymous namespace)::ParseError: not a digit\n  part: \"a number\""},
      {"fail_no_throw",
       "assertion `expr does not throw` failed: parse_digit(\"\") does not throw\n"
       " threw: std::invalid_argument: not one character"},
      {"fail_assertion_passes_through", "assertion `left == right` failed: text.size() == 1\n  left: 2\n right: 1"},
      {"fail_notes",
       "assertion failed: row < 2\n  with: 2 < 2\n  note: reading config.ini\n  note: row 2\n  note: cell B2"},
      {"fail_explicit_with_note", "gave up\n  note: step 2 of 3"},
  };
  return failures;
}

TEST(AssertionReport, EachFailureHasItsMessageFileAndLine) {
  const ProcessResult run = run_process({ASSERTIONS_FIXTURE_PATH, "--format", "json"});
  // The fixture fails tests on purpose, so 1 is the status of a run that went as planned.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");
  const std::map<std::string, ReportedTest> tests = reported_tests(run.out);
  // Expected lines come from the `// at: NAME` marks in the fixture's source, so code can move
  // there without a number changing here. For fail_assertion_passes_through the mark is inside
  // checked_digit, where the inner assertion stands, not in the test's own body.
  const std::map<std::string, std::vector<int>> lines = marked_lines(ASSERTIONS_FIXTURE_SOURCE);
  for (const auto& [name, message] : expected_failures()) {
    SCOPED_TRACE(name);
    const auto test = tests.find(name);
    // Stops the test here, since the checks below dereference the iterator.
    ASSERT_NE(test, tests.end());
    EXPECT_EQ(test->second.event, "failed");
    EXPECT_EQ(test->second.message, message);
    EXPECT_EQ(test->second.file, ASSERTIONS_FIXTURE_SOURCE_RELATIVE);
    // Exactly one mark per name, or it would be unclear which line is meant. A name with no mark
    // makes at() throw, which ends this test with the remaining names unchecked.
    EXPECT_EQ(lines.at(name).size(), 1u);
    EXPECT_EQ(test->second.line, lines.at(name).at(0));
  }
  // Named one by one because the loop below looks only at tests that are in the report and would
  // not notice one that is gone.
  for (const std::string name : {"pass_compare", "pass_near", "pass_text", "pass_throws", "pass_notes"}) {
    ASSERT_TRUE(tests.contains(name)) << name;
    EXPECT_EQ(tests.at(name).event, "ok") << name << ": " << tests.at(name).message;
  }
  // The reverse of the first loop: a failing test added to the fixture without an entry in
  // expected_failures() is caught here, while a new passing one needs no entry.
  for (const auto& [name, test] : tests) {
    EXPECT_TRUE(expected_failures().contains(name) || test.event == "ok") << "unexpected: " << name;
  }
}

}  // namespace
}  // namespace harness_tests
