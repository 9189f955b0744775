// What the tests of a run in threads write to standard output and error:
// captured and reported with the test that wrote it, in every format, and
// never mixed into the report; what no one test wrote, the run's own.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"

namespace harness_tests {
namespace {

const std::vector<std::string> each_way = {
    "--exact", "writes_each_way_and_fails", "writes_each_way_and_passes", "--test-threads", "1", "--color", "never"};

std::vector<std::string> each_way_with(std::vector<std::string> args) {
  args.insert(args.begin(), each_way.begin(), each_way.end());
  return args;
}

// The report on standard output is whole in its format: each line JSON, or one XML document.
void expect_well_formed(const std::vector<std::string>& args, const std::string& report) {
  if (std::ranges::find(args, "json") != args.end()) {
    for (const std::string& line : lines_of(report)) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
  }
  if (std::ranges::find(args, "junit") != args.end()) {
    const std::string file = testing::TempDir() + "capture_report.xml";
    FILE* out = std::fopen(file.c_str(), "w");
    std::fputs(report.c_str(), out);
    std::fclose(out);
    const ProcessResult valid = run_process(XMLLINT, {"--noout", "--schema", JUNIT_XSD, file});
    EXPECT_EQ(valid.exit_code, 0) << valid.err << report;
    std::remove(file.c_str());
  }
}

struct FormatCase {
  std::vector<std::string> args;
  std::string shown;  // the failed test's output as the format shows it, in the order written
};

// On one thread every way of writing goes through the descriptors, in order.
TEST(Capture, EachFormatShowsTheOutputWithTheTestThatWroteIt) {
  const FormatCase cases[] = {
      {{"--format", "json"}, R"("stdout":"printf\ncout\nwrite\nchild\n","stderr":"fputs\ncerr\n"})"},
      {{"--format", "junit"},
       "<system-out>printf\ncout\nwrite\nchild\n</system-out>\n"
       "      <system-err>fputs\ncerr\n</system-err>"},
      {{"--format", "tap"}, "  stdout: \"printf\\ncout\\nwrite\\nchild\\n\"\n  stderr: \"fputs\\ncerr\\n\""},
      {{"--format", "pretty"},
       "---- writes_each_way_and_fails stdout ----\nprintf\ncout\nwrite\nchild\n"
       "---- writes_each_way_and_fails stderr ----\nfputs\ncerr\n"},
      {{"--format", "terse"}, "---- writes_each_way_and_fails stdout ----\nprintf\ncout\nwrite\nchild\n"},
      // Between the run line and the result, where GoogleTest's readers look.
      {{"--gtest_color=no"},
       "[ RUN      ] stdio_fixture.writes_each_way_and_fails\nprintf\ncout\nwrite\nchild\n"
       "fputs\ncerr\ncrates/harness/tests/stdio_fixture.cpp"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ProcessResult run = run_process(STDIO_FIXTURE, each_way_with(c.args));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(run.out.contains(c.shown)) << run.out;
    EXPECT_EQ(run.err, "");
    expect_well_formed(c.args, run.out);
  }
}

// Without capture, or where it cannot be had, the output goes out as it comes.
TEST(Capture, WithoutItTheOutputGoesOutAsItIsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string warning;
  };
  const Case cases[] = {
      {{"--nocapture"}, {}, ""},
      {{},
       {"HARNESS_TEST_CAPTURE_WITHOUT_FILES=1"},
       "warning: cannot capture the tests' output (Function not implemented): it goes to standard output and "
       "error as it is written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning.empty() ? "--nocapture" : "no files");
    std::vector<std::string> args = each_way_with({"--format", "json"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = run_process(STDIO_FIXTURE, args, with_environment(c.environment));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.contains("\nprintf\ncout\nwrite\nchild\n")) << run.out;
    EXPECT_FALSE(run.out.contains("\"stdout\"")) << run.out;
    EXPECT_EQ(run.err, c.warning + "fputs\ncerr\nfputs\ncerr\n");
  }
}

TEST(Capture, ShowOutputShowsWhatPassedTestsWrote) {
  for (const bool show : {false, true}) {
    SCOPED_TRACE(show ? "--show-output" : "without --show-output");
    const ProcessResult run = run_process(STDIO_FIXTURE, each_way_with(show ? std::vector<std::string>{"--show-output"}
                                                                            : std::vector<std::string>{}));
    EXPECT_EQ(run.out.contains("---- writes_each_way_and_passes stdout ----\nprintf\n"), show) << run.out;
    EXPECT_TRUE(run.out.contains("---- writes_each_way_and_fails stdout ----\nprintf\n")) << run.out;
  }
}

// Side by side, what each test writes with the C++ streams is its own; what
// the descriptors got while both ran is the run's, which each format shows
// apart from the tests.
TEST(Capture, SideBySideWhatNoOneTestWroteIsTheRuns) {
  const std::vector<std::string> together = {"--exact", "together_a", "together_b", "--test-threads", "2"};
  const ProcessResult json = run_process(STDIO_FIXTURE, [&] {
    std::vector<std::string> args = together;
    args.insert(args.end(), {"--format", "json"});
    return args;
  }());
  ASSERT_EQ(json.exit_code, 0) << json.out << json.err;
  const JsonReport report = read_json_report(json.out);
  for (const std::string name : {"a", "b"}) {
    const nlohmann::json& test = report.by_name.at("together_" + name);
    EXPECT_EQ(test.value("stdout", ""), name + " cout\n") << test;
    EXPECT_EQ(test.value("stderr", ""), name + " cerr\n") << test;
    EXPECT_TRUE(report.summary.value("stdout", "").contains(name + " printf\n")) << report.summary;
  }

  const FormatCase cases[] = {
      {{"--format", "junit"}, "    </testcase>\n    <system-out>"},
      {{"--format", "tap"}, "# output of no single test, stdout:\n# "},
      {{"--format", "pretty"}, "\n---- output of no single test: stdout ----\n"},
      {{"--gtest_color=no"}, "[----------] Output of no single test, stdout:\n"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    std::vector<std::string> args = together;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = run_process(STDIO_FIXTURE, args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::size_t block = run.out.find(c.shown);
    ASSERT_NE(block, std::string::npos) << run.out;
    for (const char* printed : {"a printf", "b printf"}) EXPECT_NE(run.out.find(printed, block), std::string::npos);
    expect_well_formed(c.args, run.out);
  }
}

TEST(Capture, KeepsAStreamUpToItsLimitAndSaysHowMuchItDropped) {
  const ProcessResult run = run_process(STDIO_FIXTURE, {"--exact", "writes_past_the_limit", "--format", "json"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string out = reported_tests(run.out).at("writes_past_the_limit").out;
  EXPECT_EQ(out, std::string(std::size_t{8} * 1024 * 1024, 'x') + "\n[output truncated: 1000 bytes not kept]\n");
}

// The report on standard output ends in its format; what no test's report
// holds follows on standard error.
TEST(Capture, AProcessEndingUnderTheRunLeavesTheOutputOnStandardError) {
  const std::pair<std::string, std::string> cases[] = {{"writes_then_exits", "before exit\n"},
                                                       {"writes_then_aborts", "before abort\n"}};
  for (const auto& [test, written] : cases) {
    SCOPED_TRACE(test);
    const ProcessResult run = run_process(STDIO_FIXTURE, {"--exact", test, "--format", "json"});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_FALSE(run.out.contains(written)) << run.out;
    expect_well_formed({"json"}, run.out);
    EXPECT_EQ(run.err, "---- output not reported before the process ended: stdout ----\n" + written);
  }
}

// A test that opens standard output again by its path, truncating as it
// opens, neither takes the run down nor takes the output of the tests after it.
TEST(Capture, StandardOutputOpenedByItsPathLeavesTheRunWhole) {
  const ProcessResult run = run_process(STDIO_FIXTURE,
                                        {"--exact", "page_written_first", "stdout_opened_by_its_path",
                                         "writes_each_way_and_passes", "--test-threads", "1", "--format", "json"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  expect_well_formed({"json"}, run.out);
  EXPECT_EQ(reported_tests(run.out).at("writes_each_way_and_passes").out, "printf\ncout\nwrite\nchild\n");
}

// Past the first tests the files are looked at in views: what comes then is
// still the test's that wrote it, and a truncating open still leaves the run whole.
TEST(Capture, PastTheFirstTestsTheOutputIsStillTheTestsOwn) {
  const ProcessResult run = run_process(STDIO_FIXTURE, {"late_", "--test-threads", "1", "--format", "json"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  expect_well_formed({"json"}, run.out);
  const auto tests = reported_tests(run.out);
  EXPECT_EQ(tests.size(), 75U);
  for (const auto& [name, test] : tests) {
    EXPECT_EQ(test.out, name == "late_70_prints" ? "late\n" : "") << name;
    EXPECT_EQ(test.err, name == "late_73_prints_to_stderr" ? "late\n" : "") << name;
  }
}

}  // namespace
}  // namespace harness_tests
