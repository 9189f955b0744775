// GoogleTest's console dialect, full and brief, line for line against
// golden/reporters/, and the --gtest_list_tests listing.
#include <gtest/gtest.h>

#include "report/format_reporters.hpp"
#include "report/listing.hpp"
#include "report_capture.hpp"
#include "select/plan.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

const harness::Failure failure{"left != right\n  left: 1\n right: 2", std::string(sample_file), 42};
const harness::CapturedOutput child_output{"child says hi", "and warns\n"};

auto console(harness::GtestConsoleStyle style) {
  return [style](harness::Output& out) { return harness::make_gtest_console_reporter(out, style); };
}

// Each "[ RUN      ]" line comes right before its own test's output and result,
// in the order the tests finished; the lists at the end are in name order.
// Before its result, b_fails prints the child's output, each stream ended by a
// newline, then the failure, in the full report and the brief one alike.
TEST(GtestConsole, PrintsGoogleTestsLines) {
  harness::RunInfo info = sample_info();
  const harness::Selection shard{.partition = {{2, 3}}};
  info.selection = &shard;
  const std::string text = report_text(console({}), sample_events(info, failure, &child_output));
  EXPECT_EQ(text, golden_report("reporters/gtest_console.txt", text)) << regenerate_golden;
}

// --gtest_brief=1: no header and no run lines; the text of every failure and
// skip, the failed tests' result lines, and a summary without lists.
TEST(GtestConsole, BriefPrintsFailuresAndTheSummary) {
  const harness::RunInfo info = sample_info();
  const std::string text = report_text(console({.brief = true}), sample_events(info, failure, &child_output));
  EXPECT_EQ(text, golden_report("reporters/gtest_console_brief.txt", text)) << regenerate_golden;
}

TEST(GtestConsole, PaintsTagsInGoogleTestsColours) {
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{2, std::nullopt, &info},
                                           harness::TestFinished{&a_passes, harness::Outcome::Passed, nullptr, {}},
                                           harness::TestFinished{&b_fails, harness::Outcome::Failed, &failure, {}},
                                           harness::RunFinished{{.passed = 1, .failed = 1}, {}}};
  const std::string text = report_text(console({.color = true}), events);
  EXPECT_EQ(text, golden_report("reporters/gtest_console_color.txt", text)) << regenerate_golden;
}

// No test suite runs, so there is no set-up, suite or tear-down line.
TEST(GtestConsole, EmptyRun) {
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{0, std::nullopt, &info}, harness::RunFinished{{}, {}}};
  const std::string text = report_text(console({}), events);
  EXPECT_EQ(text, golden_report("reporters/gtest_console_empty.txt", text)) << regenerate_golden;
}

// A repeated run says where each repetition starts, as GoogleTest does; the
// brief report, which has no header, does not.
TEST(GtestConsole, AnnouncesEachRepetition) {
  const harness::RunInfo info = sample_info();
  const std::vector<harness::Event> events{harness::RunStarted{0, std::nullopt, &info}, harness::RunFinished{{}, {}}};
  const std::string header = "[==========] Running 0 tests from 0 test suites.\n";
  const std::pair<harness::GtestConsoleStyle, std::string> cases[] = {
      {{.repetition = 2}, "\nRepeating all tests (iteration 2) . . .\n\n" + header},
      {{}, header},
      {{.brief = true, .repetition = 2}, "[==========] 0 tests from 0 test suites ran."},
  };
  for (const auto& [style, start] : cases) {
    const std::string text = report_text(console(style), events);
    EXPECT_TRUE(text.starts_with(start)) << text;
  }
}

// Disabled tests, as GoogleTest 1.12 ends a run that has them: the count
// after a blank line when the run passed (the failure banner's place), with
// a "[ DISABLED ]" line each in the full report; none when they ran
// (--gtest_also_run_disabled_tests), where they are ordinary tests.
TEST(GtestConsole, CountsTheDisabledTestsAtTheEnd) {
  using harness::Outcome;
  const harness::RunInfo info = sample_info();
  constexpr harness::TestEntry other_ignored = harness::make_entry("e_ignored", sample_file, 50, nullptr,
                                                                   {.ignored = true});
  struct Case {
    std::string_view name;
    harness::GtestConsoleStyle style;
    std::vector<harness::Event> events;
    std::string_view ending;
  };
  const std::vector<Case> cases{
      {"two, passed",
       {},
       {harness::RunStarted{.test_count = 3, .shuffle_seed = std::nullopt, .info = &info, .ignored = 2},
        harness::TestFinished{&c_ignored, Outcome::Ignored, nullptr, {}},
        harness::TestFinished{&a_passes, Outcome::Passed, nullptr, {}},
        harness::TestFinished{&other_ignored, Outcome::Ignored, nullptr, {}},
        harness::RunFinished{{.passed = 1, .ignored = 2}, {}}},
       "[----------] Global test environment set-up.\n"
       "[----------] 1 test from dashboard_tests\n"
       "[ DISABLED ] dashboard_tests.DISABLED_c_ignored\n"
       "[ RUN      ] dashboard_tests.a_passes\n"
       "[       OK ] dashboard_tests.a_passes\n"
       "[ DISABLED ] dashboard_tests.DISABLED_e_ignored\n"
       "[----------] Global test environment tear-down\n"
       "[==========] 1 test from 1 test suite ran.\n"
       "[  PASSED  ] 1 test.\n\n  YOU HAVE 2 DISABLED TESTS\n\n"},
      {"one, passed, brief",
       {.brief = true},
       {harness::RunStarted{.test_count = 2, .shuffle_seed = std::nullopt, .info = &info, .ignored = 1},
        harness::TestFinished{&c_ignored, Outcome::Ignored, nullptr, {}},
        harness::TestFinished{&a_passes, Outcome::Passed, nullptr, {}},
        harness::RunFinished{{.passed = 1, .ignored = 1}, {}}},
       "[==========] 1 test from 1 test suite ran.\n[  PASSED  ] 1 test.\n\n  YOU HAVE 1 DISABLED TEST\n\n"},
      // As a ctest entry of gtest_discover_tests runs one: GoogleTest has no suite to run, so no line for it.
      {"one, alone",
       {},
       {harness::RunStarted{.test_count = 1, .shuffle_seed = std::nullopt, .info = &info, .ignored = 1},
        harness::TestFinished{&c_ignored, Outcome::Ignored, nullptr, {}}, harness::RunFinished{{.ignored = 1}, {}}},
       "[==========] Running 0 tests from 0 test suites.\n"
       "[==========] 0 tests from 0 test suites ran.\n"
       "[  PASSED  ] 0 tests.\n\n  YOU HAVE 1 DISABLED TEST\n\n"},
      {"run as asked",
       {},
       {harness::RunStarted{.test_count = 1, .shuffle_seed = std::nullopt, .info = &info},
        harness::TestFinished{&c_ignored, Outcome::Passed, nullptr, {}}, harness::RunFinished{{.passed = 1}, {}}},
       "[----------] 1 test from dashboard_tests\n"
       "[ RUN      ] dashboard_tests.DISABLED_c_ignored\n"
       "[       OK ] dashboard_tests.DISABLED_c_ignored\n"
       "[----------] Global test environment tear-down\n"
       "[==========] 1 test from 1 test suite ran.\n"
       "[  PASSED  ] 1 test.\n"},
  };
  for (const Case& c : cases) {
    harness::GtestConsoleStyle style = c.style;
    style.print_time = false;
    const std::string text = report_text(console(style), c.events);
    EXPECT_TRUE(text.ends_with(c.ending)) << c.name << ":\n" << text;
  }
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
  // An ignored test is listed as GoogleTest lists a disabled one.
  EXPECT_EQ(harness::gtest_test_list("dashboard_tests", tests), "dashboard_tests.\n  a_passes\n  DISABLED_c_ignored\n");
  EXPECT_EQ(harness::gtest_test_list("dashboard_tests", {}), "");
}

}  // namespace
}  // namespace harness_tests
