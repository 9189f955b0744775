// Every report format of golden_fixture, compared byte for byte with the
// committed files in golden/. --no-time, one thread and a fixed shuffle seed
// make the reports reproducible. With HARNESS_UPDATE_GOLDEN=1 the tests write
// the files instead (golden/README.md).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

struct GoldenCase {
  const char* file;  // in golden/
  std::vector<std::string> args;
  int exit_code;
};

const std::vector<std::string> fixed = {"--no-time", "--test-threads", "1", "--color", "never"};

std::vector<std::string> with_fixed(std::vector<std::string> args) {
  args.insert(args.begin(), fixed.begin(), fixed.end());
  return args;
}

// Most in-process runs leave out the printing tests, whose output only
// pretty_captured.txt shows: captured, each test's with its report.
const GoldenCase golden_cases[] = {
    {"pretty.txt", with_fixed({"--skip", "prints"}), 1},
    {"pretty_captured.txt", with_fixed({"--show-output"}), 1},
    {"pretty_shuffled.txt", with_fixed({"--skip", "prints", "--shuffle-seed", "42", "--report-time"}), 1},
    {"terse.txt", with_fixed({"--skip", "prints", "-q"}), 1},
    {"pretty_isolated.txt", with_fixed({"--isolate", "--show-output", "--report-time"}), 1},
    {"pretty_fail_fast.txt", with_fixed({"--skip", "prints", "--fail-fast"}), 1},
    {"passing_only.txt", with_fixed({"adds_up", "fails_as", "waits"}), 0},
    {"json.jsonl", with_fixed({"--isolate", "--format", "json", "--shuffle-seed", "42"}), 1},
    {"json_fail_fast.jsonl", with_fixed({"--isolate", "--format", "json", "--fail-fast"}), 1},
    {"junit.xml", with_fixed({"--isolate", "--format", "junit", "--shuffle-seed", "42", "--skip", "silently"}), 1},
    {"junit_filtered.xml",
     with_fixed({"--format", "junit", "--exact", "adds_up", "compares_markup", "--partition", "1/1"}), 1},
    {"junit_fail_fast.xml", with_fixed({"--isolate", "--format", "junit", "--fail-fast"}), 1},
    {"tap.tap", with_fixed({"--isolate", "--format", "tap"}), 1},
    // cargo-nextest's calls of a custom harness, as it makes them: the list,
    // the ignored tests' list, and one test (--no-time for the summary's time).
    {"nextest_list.txt", {"--list", "--format", "terse"}, 0},
    {"nextest_list_ignored.txt", {"--list", "--format", "terse", "--ignored"}, 0},
    {"nextest_run_one.txt", {"adds_up", "--nocapture", "--exact", "--no-time"}, 0},
    {"nextest_run_one_ignored.txt", {"waits_for_fixture", "--nocapture", "--exact", "--ignored", "--no-time"}, 0},
    // GoogleTest's dialect: the listing gtest_discover_tests and lit read, and the console reports.
    {"gtest_list.txt", {"--gtest_list_tests"}, 0},
    {"gtest_console.txt", with_fixed({"--skip", "prints", "--gtest_filter=*-*adds_up"}), 1},
    {"gtest_brief.txt", with_fixed({"--skip", "prints", "--gtest_brief=1"}), 1},
    {"gtest_repeat_shuffled.txt",
     with_fixed(
         {"--gtest_filter=*adds_up:*unicode*:*waits*", "--gtest_repeat=2", "--gtest_shuffle", "--gtest_random_seed=7"}),
     0},
};

class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, MatchesCommittedReport) {
  const GoldenCase& golden = GetParam();
  const ProcessResult run = run_process(GOLDEN_FIXTURE, golden.args);
  EXPECT_EQ(run.exit_code, golden.exit_code) << run.err;
  EXPECT_EQ(run.out, golden_report(golden.file, run.out)) << regenerate_golden;
}

INSTANTIATE_TEST_SUITE_P(Reports, GoldenTest, testing::ValuesIn(golden_cases),
                         [](const testing::TestParamInfo<GoldenCase>& param) {
                           std::string name = param.param.file;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

// The log file holds the chosen format while standard output keeps the pretty
// report: both from one run, each equal to its own golden file.
TEST(GoldenLogfile, WritesFormatToFileAndPrettyToConsole) {
  const std::string log = temporary_path("golden.xml");
  write_file(log, std::string(100000, 'x'));  // replaced, not appended to or overwritten in part
  const ProcessResult run = run_process(GOLDEN_FIXTURE,
                                        with_fixed({"--isolate", "--show-output", "--report-time", "--format", "junit",
                                                    "--logfile", log, "--shuffle-seed", "42", "--skip", "silently"}));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(read_file(log), read_file(golden_path("junit.xml")));
  const ProcessResult pretty = run_process(GOLDEN_FIXTURE, with_fixed({"--isolate", "--show-output", "--report-time",
                                                                       "--shuffle-seed", "42", "--skip", "silently"}));
  EXPECT_EQ(run.out, pretty.out);
  std::remove(log.c_str());
}

// --gtest_output with a directory: the file is named for the executable,
// made with the directories above it, and holds the same report as a named
// file, written although tests failed.
TEST(GoldenGtestOutput, WritesGoogleTestFilesIntoDirectory) {
  for (const std::string format : {"xml", "json"}) {
    SCOPED_TRACE(format);
    const std::string base = temporary_path("gtest_output_" + format);
    const std::string directory = base + "/made/";
    const ProcessResult run = run_process(GOLDEN_FIXTURE,
                                          with_fixed({"--isolate", "--gtest_output=" + format + ":" + directory}));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::string written = read_file(directory + "golden_fixture." + format);
    const std::string golden = golden_report("gtest_detail." + format, written);
    EXPECT_EQ(written, golden) << regenerate_golden;
    // The same run by the variable, into a named file.
    const std::string named = temporary_path("gtest_detail_named." + format);
    const ProcessResult by_variable = run_process(GOLDEN_FIXTURE, with_fixed({"--isolate"}),
                                                  with_environment({"GTEST_OUTPUT=" + format + ":" + named}));
    EXPECT_EQ(by_variable.exit_code, 1) << by_variable.err;
    EXPECT_EQ(read_file(named), golden);
    // The variable switches the console report to GoogleTest's, as the flag does.
    EXPECT_TRUE(by_variable.out.starts_with("[==========] Running 8 tests from 1 test suite.\n")) << by_variable.out;
    std::filesystem::remove(named);
    std::filesystem::remove_all(base);
  }
}

}  // namespace
}  // namespace harness_tests
