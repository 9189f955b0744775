// What a run of the fixture reports for each test, its failure messages and
// locations, the summary and the exit status, with one thread or many.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "fixture_run.hpp"

namespace harness_tests {
namespace {

// Runs the fixture program with various options and compares its console output with expectations
// built from a table of the fixture's tests. Small helpers turn a table entry into the text the
// console should show and pick the summary line out of a run. The whole run is checked first, then
// its bytes, then the same run on other thread counts, then a parameterized set of selections
// whose results and counts are written out by hand. Each check starts its own run, so the tests
// share no state and may go in any order.
std::string result_text(Expected outcome) {
  switch (outcome) {
    case Expected::Ok: return "ok";
    case Expected::Failed: return "FAILED";
    case Expected::Ignored: return "ignored";
  }
  return "?";
}

// A test with no marker is located by its own name. The message goes through console_message
// because it is compared with text the console printed.
std::string expected_failure_text(const FixtureTest& test) {
  return location_of(test.marker.empty() ? test.name : test.marker) + ": " + console_message(test.message);
}

// Gives an empty string when no summary was printed, which then fails the caller's match. A second
// summary is recorded as a failure here, and the later line is returned.
std::string summary_line(const ProcessResult& run) {
  std::string found;
  for (const std::string& line : lines_of(run.out)) {
    if (line.starts_with("test result: ")) {
      EXPECT_TRUE(found.empty()) << "two summary lines";
      found = line;
    }
  }
  return found;
}

TEST(FixtureRun, ReportsEveryTestOnceWithItsOutcomeAndFailure) {
  const ProcessResult run = run_fixture({"--color", "never"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("\nrunning " + std::to_string(fixture_tests().size()) + " tests\n")) << run.out;

  std::map<std::string, std::string> results;
  for (const ResultLine& test : result_lines(run.out)) {
    // emplace refuses a name already present, so its false result exposes a test reported twice,
    // which a plain assignment would hide.
    EXPECT_TRUE(results.emplace(test.name, test.result).second) << "reported twice: " << test.name;
  }
  std::map<std::string, std::string> expected_results;
  std::map<std::string, std::string> expected_failures;
  // Indexed by the value of Expected, so the enumerators must stay in the order passed, failed,
  // ignored, in which the summary pattern below reads the counts.
  std::size_t counts[3] = {};
  for (const FixtureTest& test : fixture_tests()) {
    expected_results[console_name(test.name)] = result_text(test.outcome);
    ++counts[static_cast<int>(test.outcome)];
    if (test.outcome == Expected::Failed) expected_failures[console_name(test.name)] = expected_failure_text(test);
  }
  // Has to follow the loop, which filled this entry with the bare "ignored"; this test's line also
  // carries its reason.
  expected_results["ignored_passes"] = "ignored, needs a network";
  EXPECT_EQ(results, expected_results);
  EXPECT_EQ(reported_failures(run.out), expected_failures);

  // regex_match must cover the whole line, and the time needs exactly two decimals: "0.05s" fits,
  // "0.5s" does not.
  const std::regex summary("test result: FAILED\\. " + std::to_string(counts[0]) + " passed; " +
                           std::to_string(counts[1]) + " failed; " + std::to_string(counts[2]) +
                           " ignored; 0 filtered out; finished in [0-9]+\\.[0-9]{2}s");
  EXPECT_TRUE(std::regex_match(summary_line(run), summary)) << summary_line(run);
  EXPECT_TRUE(run.out.ends_with("s\n\n"));
}

// The hostile message's control characters reach the console escaped; only
// the line breaks of the report and of multi-line messages stay.
TEST(FixtureRun, ReportsAndListHoldNoControlCharactersButLineBreaks) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--color", "never"}, {"--color", "never", "--format", "terse"}, {"--list"}}) {
    const ProcessResult run = run_fixture(args);
    SCOPED_TRACE(args.back());
    // Without the hostile test in the output, the byte loop would pass while proving nothing.
    EXPECT_TRUE(run.out.contains("hostile")) << run.out;
    for (const char c : run.out) {
      // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fail the 0x20
      // comparison; as unsigned char it is 195 and passes.
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || c == '\n' || c == '\t') << "byte " << unsigned{byte};
    }
  }
}

// The report of a run with the order in which tests finished taken out.
std::string without_order(const ProcessResult& run) {
  // Sorting keeps repeated lines, so a line printed twice in one run and once in the other still
  // shows as a difference.
  std::vector<std::string> lines = lines_of(run.out);
  std::ranges::sort(lines);
  std::string text;
  for (const std::string& line : lines)
    text += std::regex_replace(line, std::regex("in [0-9.]+s$"), "in <time>") + '\n';
  return text;
}

// The single-threaded run is the reference: its order is checked exactly, and the others must
// match it once order and time are removed. 1000 threads is far more than the fixture's 27 tests.
TEST(FixtureRun, OneThreadRunsInRegistryOrderAndManyThreadsReportTheSame) {
  const ProcessResult one = run_fixture({"--color", "never", "--test-threads", "1"});
  std::vector<std::string> order;
  for (const ResultLine& test : result_lines(one.out)) order.push_back(test.name);
  EXPECT_EQ(order, console_names(all_names()));

  for (const char* threads : {"2", "16", "1000"}) {
    const ProcessResult many = run_fixture({"--color", "never", "--test-threads", threads});
    EXPECT_EQ(many.exit_code, one.exit_code) << threads;
    EXPECT_EQ(many.err, "") << threads;
    EXPECT_EQ(without_order(many), without_order(one)) << threads;
    // Sorted lines no longer tell which failure text belongs to which test, so that pairing is
    // compared separately.
    EXPECT_EQ(reported_failures(many.out), reported_failures(one.out)) << threads;
  }
}

struct SelectionCase {
  std::vector<std::string> args;
  int exit_code;
  std::map<std::string, std::string> results;  // every test the run reports
  std::string counts;                          // the summary's counts
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectionCase. A failing case is then shown by its arguments.
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class SelectedRun : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectedRun, ReportsTheSelectedTestsAndExitStatus) {
  const SelectionCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--color", "never"});
  const ProcessResult run = run_fixture(args);
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(run.err, "");
  std::map<std::string, std::string> results;
  // A repeated name would overwrite the earlier result unnoticed here; the counts in the summary
  // are compared on their own below.
  for (const ResultLine& test : result_lines(run.out)) results[test.name] = test.result;
  EXPECT_EQ(results, c.results);
  // The leading ". " ties the counts to the end of the status word, so an expected "5 passed"
  // cannot match inside "15 passed".
  EXPECT_TRUE(summary_line(run).contains(". " + c.counts + "; finished in")) << summary_line(run);
  const std::string status = c.exit_code == 0 ? "test result: ok." : "test result: FAILED.";
  EXPECT_TRUE(summary_line(run).starts_with(status)) << summary_line(run);
}

// The four counts of each case add up to the fixture's 27 tests, as in 5 + 0 + 0 + 22, so adding a
// fixture test changes the filtered-out number in every case. Tests removed by --skip count as
// filtered out too, and a selection that matches nothing still exits with 0.
INSTANTIATE_TEST_SUITE_P(
    Selections, SelectedRun,
    testing::Values(
        SelectionCase{{"pass_"},
                      0,
                      {{"pass_assert_condition", "ok"},
                       {"pass_assert_eq_c_strings", "ok"},
                       {"pass_assert_eq_values", "ok"},
                       {"pass_evaluates_once", "ok"},
                       {"pass_expect_value", "ok"}},
                      "5 passed; 0 failed; 0 ignored; 22 filtered out"},
        SelectionCase{{"nothing_matches"}, 0, {}, "0 passed; 0 failed; 0 ignored; 27 filtered out"},
        SelectionCase{{"ignored_"},
                      0,
                      {{"ignored_fails", "ignored"}, {"ignored_passes", "ignored, needs a network"}},
                      "0 passed; 0 failed; 2 ignored; 25 filtered out"},
        SelectionCase{{"--ignored"},
                      1,
                      {{"ignored_fails", "FAILED"}, {"ignored_passes", "ok"}},
                      "1 passed; 1 failed; 0 ignored; 25 filtered out"},
        SelectionCase{{"--include-ignored", "ignored_"},
                      1,
                      {{"ignored_fails", "FAILED"}, {"ignored_passes", "ok"}},
                      "1 passed; 1 failed; 0 ignored; 25 filtered out"},
        SelectionCase{{"--include-ignored", "--exact", "ignored_passes", "pass_expect_value"},
                      0,
                      {{"ignored_passes", "ok"}, {"pass_expect_value", "ok"}},
                      "2 passed; 0 failed; 0 ignored; 25 filtered out"},
        SelectionCase{{"must_fail_", "--skip", "passes", "--skip=wrong"},
                      0,
                      {{"must_fail_fails", "ok"}, {"must_fail_throws", "ok"}, {"must_fail_with_message", "ok"}},
                      "3 passed; 0 failed; 0 ignored; 24 filtered out"},
        SelectionCase{
            {"--exact", "throw_int"}, 1, {{"throw_int", "FAILED"}}, "0 passed; 1 failed; 0 ignored; 26 filtered out"}),
    [](const testing::TestParamInfo<SelectionCase>& param) { return case_name(param.index, param.param.args); });

// Both ignored tests run, but the map must hold one entry only, since ignored_passes succeeds.
TEST(FixtureRun, IgnoredTestRunWhenAskedReportsItsFailure) {
  const ProcessResult run = run_fixture({"--ignored", "--color", "never"});
  EXPECT_EQ(reported_failures(run.out),
            (std::map<std::string, std::string>{
                {"ignored_fails", location_of("ignored_fails") + ": assertion failed: false"}}));
}

// The number is taken after filtering and includes tests that are only reported as ignored, as
// with "ignored_". Just the count of one takes the singular "test".
TEST(FixtureRun, HeaderCountsTheReportedTests) {
  EXPECT_TRUE(run_fixture({"--exact", "throw_int"}).out.starts_with("\nrunning 1 test\n"));
  EXPECT_TRUE(run_fixture({"ignored_"}).out.starts_with("\nrunning 2 tests\n"));
  EXPECT_TRUE(run_fixture({"nothing_matches"}).out.starts_with("\nrunning 0 tests\n"));
}

}  // namespace
}  // namespace harness_tests
