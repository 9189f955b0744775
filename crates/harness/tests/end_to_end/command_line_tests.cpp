// The fixture's command line: usage errors, --help, --list with filters,
// --exact, --skip and the ignored-test modes, and shuffling.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "fixture_run.hpp"

namespace harness_tests {
namespace {

struct UsageErrorCase {
  std::vector<std::string> args;
  // Just the part between "error: " and the line break; the test adds that prefix and the hint
  // about --help.
  std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageErrorCase. Without it a failing case would be shown as raw bytes instead of its arguments.
void PrintTo(const UsageErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class UsageError : public testing::TestWithParam<UsageErrorCase> {};

TEST_P(UsageError, ExitsWithStatusTwoAndOneLineOnStandardError) {
  const ProcessResult run = run_fixture(GetParam().args);
  EXPECT_EQ(run.exit_code, 2);
  // Empty standard output shows that the arguments are rejected before any report is begun.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error: " + GetParam().error + "\nTry 'harness_fixture --help' for more information.\n");
}

// The number cases sit on the edges of the ranges: 4294967296 is 2^32 and 18446744073709551616 is
// 2^64, each one more than the largest value allowed. Values are given both as a separate argument
// and after "=", and "-1" after --test-threads is read as its value, not as an option. The two
// ignored-test modes clash in either order, even with a filter between them. Parameter names must
// be unique within a suite, so the lambda hands case_name the index as well as the arguments.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageError,
    testing::Values(
        UsageErrorCase{{"--bogus"}, "unrecognized option '--bogus'"},
        UsageErrorCase{{"pass_", "-x"}, "unrecognized option '-x'"},
        UsageErrorCase{{"--bogus=1"}, "unrecognized option '--bogus'"},
        UsageErrorCase{{"--test-threads"}, "--test-threads needs a value"},
        UsageErrorCase{{"--skip"}, "--skip needs a value"}, UsageErrorCase{{"--format"}, "--format needs a value"},
        UsageErrorCase{{"--test-threads", "0"},
                       "invalid value '0' for --test-threads: expected a whole number from 1 to 4294967295"},
        UsageErrorCase{{"--test-threads=abc"},
                       "invalid value 'abc' for --test-threads: expected a whole number from 1 to 4294967295"},
        UsageErrorCase{{"--test-threads", "-1"},
                       "invalid value '-1' for --test-threads: expected a whole number from 1 to 4294967295"},
        UsageErrorCase{{"--test-threads", "4294967296"},
                       "invalid value '4294967296' for --test-threads: expected a whole number from 1 to 4294967295"},
        UsageErrorCase{{"--test-threads", "2x"},
                       "invalid value '2x' for --test-threads: expected a whole number from 1 to 4294967295"},
        UsageErrorCase{{"--shuffle-seed", "18446744073709551616"},
                       "invalid value '18446744073709551616' for --shuffle-seed: expected a whole number from 0 to "
                       "18446744073709551615"},
        UsageErrorCase{{"--shuffle-seed="},
                       "invalid value '' for --shuffle-seed: expected a whole number from 0 to 18446744073709551615"},
        UsageErrorCase{{"--format", "xml"},
                       "invalid value 'xml' for --format: expected pretty, terse, json, junit or tap"},
        UsageErrorCase{{"--color", "sometimes"},
                       "invalid value 'sometimes' for --color: expected auto, always or never"},
        UsageErrorCase{{"--timeout", "0"},
                       "invalid value '0' for --timeout: expected a number of seconds greater than 0, "
                       "such as 2 or 0.5"},
        UsageErrorCase{{"--timeout", "-1"},
                       "invalid value '-1' for --timeout: expected a number of seconds greater than 0, "
                       "such as 2 or 0.5"},
        UsageErrorCase{{"--timeout", "nan"},
                       "invalid value 'nan' for --timeout: expected a number of seconds greater than 0, "
                       "such as 2 or 0.5"},
        UsageErrorCase{{"--timeout=1s"},
                       "invalid value '1s' for --timeout: expected a number of seconds greater than 0, "
                       "such as 2 or 0.5"},
        UsageErrorCase{{"--partition", "0/3"},
                       "invalid value '0/3' for --partition: expected K/N with 1 <= K <= N, such as 2/4"},
        UsageErrorCase{{"--partition", "4/3"},
                       "invalid value '4/3' for --partition: expected K/N with 1 <= K <= N, such as 2/4"},
        UsageErrorCase{{"--partition", "1/0"},
                       "invalid value '1/0' for --partition: expected K/N with 1 <= K <= N, such as 2/4"},
        UsageErrorCase{{"--partition", "2"},
                       "invalid value '2' for --partition: expected K/N with 1 <= K <= N, such as 2/4"},
        UsageErrorCase{{"--partition", "1/2/3"},
                       "invalid value '1/2/3' for --partition: expected K/N with 1 <= K <= N, such as 2/4"},
        UsageErrorCase{{"--isolate=yes"}, "--isolate takes no value"},
        UsageErrorCase{{"--logfile"}, "--logfile needs a value"},
        UsageErrorCase{{"--run-one", "pass_expect_value"}, "--run-one and --result-fd go together"},
        UsageErrorCase{{"--list=yes"}, "--list takes no value"},
        UsageErrorCase{{"--exact=throw_int"}, "--exact takes no value"},
        UsageErrorCase{{"--ignored", "--include-ignored"}, "--ignored and --include-ignored cannot be used together"},
        UsageErrorCase{{"--include-ignored", "pass_", "--ignored"},
                       "--ignored and --include-ignored cannot be used together"}),
    [](const testing::TestParamInfo<UsageErrorCase>& param) { return case_name(param.index, param.param.args); });

// A log file that cannot be opened is a usage error too, found before any test runs.
TEST(CommandLine, UnopenableLogFileExitsWithStatusTwo) {
  // Relies on there being no such directory on the machine; the system's text for that error ends
  // the expected message.
  const ProcessResult run = run_fixture({"--logfile", "/nonexistent-directory/x.xml"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  // Unlike the errors above, this one is not followed by the hint to try --help.
  EXPECT_EQ(run.err, "error: cannot open log file '/nonexistent-directory/x.xml': No such file or directory\n");
}

TEST(CommandLine, HelpPrintsUsageAndRunsNothing) {
  for (const char* option : {"--help", "-h"}) {
    const ProcessResult run = run_fixture({option});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // Only the first line is pinned, so the list of options can change without touching this test.
    EXPECT_TRUE(run.out.starts_with("Usage: harness_fixture [OPTIONS] [FILTER...]\n")) << run.out;
    // A pretty report closes with a "test result:" line, so its absence shows that no run took
    // place.
    EXPECT_FALSE(run.out.contains("test result:"));
  }
}

// Returns the names that --list prints for these arguments, in the order printed. It also checks
// that listing succeeds, which holds for an empty selection too.
std::vector<std::string> listed(const std::vector<std::string>& args) {
  // --list goes in front because a case may contain "--", after which an option would be read as a
  // filter.
  std::vector<std::string> list_args{"--list"};
  list_args.insert(list_args.end(), args.begin(), args.end());
  const ProcessResult run = run_fixture(list_args);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> names;
  for (const std::string& line : lines_of(run.out)) {
    EXPECT_TRUE(line.ends_with(": test")) << line;
    // Drops the 6 characters of ": test": "throw_int: test" has 15, so the first 9 are kept. The
    // check above does not stop the loop, but a line shorter than 6 is still harmless: the
    // subtraction wraps to a huge count and substr keeps the whole line.
    names.push_back(line.substr(0, line.size() - 6));
  }
  // The last line must be ended as well, while an empty selection prints nothing at all.
  EXPECT_TRUE(run.out.empty() || run.out.ends_with('\n'));
  return names;
}

TEST(CommandLine, ListShowsEveryTestInByteOrderOfNames) { EXPECT_EQ(listed({}), console_names(all_names())); }

struct FilterCase {
  std::vector<std::string> args;
  std::vector<std::string> names;  // in registry order
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class Filter : public testing::TestWithParam<FilterCase> {};

// The vectors are compared element by element, so the order counts as well as the selection.
// console_names turns the case's names into the form the listing prints.
TEST_P(Filter, SelectsTheTestsNamed) { EXPECT_EQ(listed(GetParam().args), console_names(GetParam().names)); }

// The first list is a copy, so the caller's stays as it was; its elements come before those of the
// second.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Several filters select a test if any of them matches, and the order of the filters does not
// matter: "throw_int" given before "pass_assert_condition" is still listed after it. --skip then
// takes tests away, and matches part of a name even under --exact, so skipping "throw" removes
// throw_int. Of the five pass_ tests, skipping "once" and "c_str" leaves three. After "--",
// "--exact" is a filter like any other text, and no name contains it.
INSTANTIATE_TEST_SUITE_P(
    Filters, Filter,
    testing::Values(
        // A filter matches anywhere in the name, not only at its start.
        FilterCase{{"fail_"}, names_starting_with({"fail_", "must_fail_"})},
        FilterCase{{"_eq_"},
                   {"fail_assert_eq_enum", "fail_assert_eq_ill_formed", "fail_assert_eq_numbers",
                    "fail_assert_eq_strings", "pass_assert_eq_c_strings", "pass_assert_eq_values"}},
        FilterCase{{"throw_", "pass_assert"},
                   {"pass_assert_condition", "pass_assert_eq_c_strings", "pass_assert_eq_values", "throw_int",
                    "throw_runtime_error"}},
        FilterCase{{"nothing_matches"}, {}}, FilterCase{{"--exact", "pass_assert"}, {}},
        FilterCase{{"--exact", "throw_int", "pass_assert_condition"}, {"pass_assert_condition", "throw_int"}},
        FilterCase{{"--skip", "fail", "--skip", "throw", "--skip", "ignored", "--skip", "hostile"},
                   names_starting_with({"pass_"})},
        FilterCase{{"pass_", "--skip", "once", "--skip", "c_str"},
                   {"pass_assert_condition", "pass_assert_eq_values", "pass_expect_value"}},
        FilterCase{{"--exact", "throw_int", "--skip", "throw"}, {}},
        FilterCase{{"--ignored"}, {"ignored_fails", "ignored_passes"}},
        FilterCase{{"--ignored", "fails"}, {"ignored_fails"}},
        FilterCase{{"--include-ignored", "ignored"}, {"ignored_fails", "ignored_passes"}},
        FilterCase{{"--", "--exact"}, {}}, FilterCase{{"hostile"}, names_starting_with({"hostile"})}),
    [](const testing::TestParamInfo<FilterCase>& param) { return case_name(param.index, param.param.args); });

// With no filter to compare against, --exact must not turn into a selection of nothing.
TEST(CommandLine, ExactWithoutFilterSelectsEverything) { EXPECT_EQ(listed({"--exact"}), console_names(all_names())); }

// The names of the tests a pretty report shows, in its order.
std::vector<std::string> run_order(const ProcessResult& run) {
  std::vector<std::string> names;
  for (const ResultLine& test : result_lines(run.out)) names.push_back(test.name);
  return names;
}

// One thread makes the order of the report the order in which the tests ran; with more, it would
// depend on which finished first. Colour is off so that the lines can be parsed as plain text.
ProcessResult shuffled_run(const std::vector<std::string>& args) {
  return run_fixture(concat({"--test-threads", "1", "--color", "never"}, args));
}

TEST(Shuffle, SameSeedSameOrderOtherSeedOtherOrder) {
  const ProcessResult first = shuffled_run({"--shuffle-seed", "1"});
  // The other spelling of the option is used on purpose: it has to give the same seed.
  const ProcessResult again = shuffled_run({"--shuffle-seed=1"});
  const ProcessResult other = shuffled_run({"--shuffle-seed", "2"});
  const std::string count = std::to_string(fixture_tests().size());
  EXPECT_TRUE(first.out.starts_with("\nrunning " + count + " tests (shuffle seed 1)\n")) << first.out;
  EXPECT_TRUE(other.out.starts_with("\nrunning " + count + " tests (shuffle seed 2)\n")) << other.out;

  EXPECT_EQ(run_order(first), run_order(again));
  // Two seeds may in principle give the same order, so this rests on the seeds chosen and the
  // fixture's present tests, as does the next check against the unshuffled order.
  EXPECT_NE(run_order(first), run_order(other));
  EXPECT_NE(run_order(first), console_names(all_names()));
  // Once both lists are sorted, equality means that the shuffled run is a permutation of all the
  // tests, with none lost or run twice.
  std::vector<std::string> sorted = run_order(first);
  std::ranges::sort(sorted);
  std::vector<std::string> expected = console_names(all_names());
  std::ranges::sort(expected);
  EXPECT_EQ(sorted, expected);
  // The failures are to be reported alike although the two runs reached them in different orders.
  EXPECT_EQ(reported_failures(first.out), reported_failures(other.out));
}

TEST(Shuffle, PrintedSeedRepeatsTheRun) {
  const ProcessResult random = shuffled_run({"--shuffle"});
  std::smatch seed;
  // Must stop on no match, since the captured seed is used next. The match refers into random.out
  // rather than copying it, so that string has to outlive seed.
  ASSERT_TRUE(std::regex_search(random.out, seed, std::regex("^\nrunning [0-9]+ tests \\(shuffle seed ([0-9]+)\\)\n")))
      << random.out;
  // Passing the printed seed back must give the order of the run that chose it by itself.
  EXPECT_EQ(run_order(shuffled_run({"--shuffle-seed", seed[1].str()})), run_order(random));
}

TEST(Shuffle, FiltersApplyBeforeShuffling) {
  const ProcessResult run = shuffled_run({"--shuffle-seed", "3", "pass_"});
  std::vector<std::string> order = run_order(run);
  std::ranges::sort(order);
  // The expected names are neither sorted nor passed through console_names here, so
  // names_starting_with must give them in byte order and in the form the console shows.
  EXPECT_EQ(order, names_starting_with({"pass_"}));
  // The header counts the 5 tests selected, not the whole fixture.
  EXPECT_TRUE(run.out.starts_with("\nrunning 5 tests (shuffle seed 3)\n")) << run.out;
}

}  // namespace
}  // namespace harness_tests
