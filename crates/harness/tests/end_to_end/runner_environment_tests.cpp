// Whole fixture runs under a test runner's environment, as Bazel sets it: a
// shard, a filter, a shard the command line overrides or the run refuses, and
// the premature-exit file that tells a run that died from one that ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

using Variables = std::map<std::string, std::string>;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Whole runs of the fixtures with the variables a runner sets.
struct RunnerRun {
  explicit RunnerRun(const std::string& name) : folder(name) {}
  std::vector<std::string> environment(const Variables& extra = {}) const {
    Variables variables = {{"TEST_SHARD_STATUS_FILE", folder / "status"},
                           {"XML_OUTPUT_FILE", folder / "test.xml"},
                           {"TEST_PREMATURE_EXIT_FILE", folder / "premature"},
                           {"TEST_WARNINGS_OUTPUT_FILE", folder / "warnings"}};
    for (const auto& [name, value] : extra) variables[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
  }
  TemporaryFolder folder;
};

const std::vector<std::string> fixed = {"--no-time", "--test-threads", "1", "--color", "never"};

std::vector<std::string> with_fixed(std::vector<std::string> args) {
  args.insert(args.begin(), fixed.begin(), fixed.end());
  return args;
}

// A shard's run is the run of the matching --partition, with its JUnit report
// in XML_OUTPUT_FILE and the console's left as it is.
TEST(RunnerEnvironment, ShardRunsAsItsPartitionAndWritesItsJunitReport) {
  const RunnerRun runner("runner_shard");
  const ProcessResult shard =
      run_process(GOLDEN_FIXTURE, with_fixed({"--skip", "prints"}),
                  with_environment(runner.environment({{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}})));
  const ProcessResult pretty = run_process(GOLDEN_FIXTURE, with_fixed({"--skip", "prints", "--partition", "2/3"}));
  const ProcessResult junit = run_process(GOLDEN_FIXTURE,
                                          with_fixed({"--skip", "prints", "--partition", "2/3", "--format", "junit"}));
  EXPECT_EQ(shard.exit_code, pretty.exit_code);
  EXPECT_EQ(shard.out, pretty.out);
  EXPECT_EQ(shard.err, "");
  EXPECT_EQ(read_file(runner.folder / "test.xml"), junit.out);
  EXPECT_FALSE(exists(runner.folder / "test.xml.partial"));
  EXPECT_TRUE(junit.out.contains(R"(<testsuite name="golden_fixture_shard_2/3")")) << junit.out;
  EXPECT_TRUE(exists(runner.folder / "status"));
  EXPECT_FALSE(exists(runner.folder / "premature"));
  EXPECT_FALSE(exists(runner.folder / "warnings"));
}

TEST(RunnerEnvironment, FilterSelectsAsAFilterArgumentDoes) {
  const RunnerRun runner("runner_filter");
  const ProcessResult filtered = run_process(GOLDEN_FIXTURE, with_fixed({"--list"}),
                                             with_environment(runner.environment({{"TESTBRIDGE_TEST_ONLY", "fails"}})));
  EXPECT_EQ(filtered.out, run_process(GOLDEN_FIXTURE, with_fixed({"--list", "fails"})).out);
  EXPECT_EQ(filtered.out, "fails_as_expected: test\nfails_unexpectedly_well: test\nprints_and_fails: test\n");
}

TEST(RunnerEnvironment, OverriddenShardIsWarnedOfAndNotClaimed) {
  const RunnerRun runner("runner_overridden");
  const ProcessResult run =
      run_process(GOLDEN_FIXTURE, with_fixed({"--list", "--partition", "1/2"}),
                  with_environment(runner.environment({{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}})));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, run_process(GOLDEN_FIXTURE, with_fixed({"--list", "--partition", "1/2"})).out);
  const std::string warning = "warning: TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is given\n";
  EXPECT_EQ(run.err, warning);
  EXPECT_EQ(read_file(runner.folder / "warnings"), warning);
  EXPECT_FALSE(exists(runner.folder / "status"));
}

TEST(RunnerEnvironment, ShardNamingNoneRefusesTheRun) {
  const RunnerRun runner("runner_refused");
  const ProcessResult run =
      run_process(GOLDEN_FIXTURE, with_fixed({}),
                  with_environment(runner.environment({{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}})));
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  const std::string error =
      "error: invalid value '3' for TEST_SHARD_INDEX: expected a whole number from 0 to 2, below "
      "TEST_TOTAL_SHARDS\n";
  EXPECT_EQ(run.err, error);
  EXPECT_EQ(read_file(runner.folder / "warnings"), error);
  EXPECT_FALSE(exists(runner.folder / "status"));
  EXPECT_FALSE(exists(runner.folder / "test.xml"));
  EXPECT_FALSE(exists(runner.folder / "premature")) << "a refusal is an orderly end";
}

// A runner that names a shard status file asks to be told that the executable
// shards; one that cannot be told must not take the run for one that does not
// shard. GoogleTest's file and Bazel's are refused alike, before anything runs.
TEST(RunnerEnvironment, ShardStatusFileThatCannotBeMadeRefusesTheRun) {
  struct Case {
    std::string variable;
    Variables shard;  // what makes the run honour the file
  };
  const Case cases[] = {{"GTEST_SHARD_STATUS_FILE", {}},
                        {"TEST_SHARD_STATUS_FILE", {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    const RunnerRun runner("runner_status_" + c.variable);
    write_file(runner.folder / "blocker", "");
    const std::string status = runner.folder / "blocker/status";
    Variables variables = c.shard;
    variables[c.variable] = status;
    for (const std::string format : {"pretty", "tap"}) {
      std::filesystem::remove(runner.folder / "warnings");
      const ProcessResult run = run_process(GOLDEN_FIXTURE, with_fixed({"--format", format}),
                                            with_environment(runner.environment(variables)));
      EXPECT_EQ(run.exit_code, 2) << run.out;
      EXPECT_EQ(run.out, format == "tap" ? "Bail out! cannot create the shard status file\n" : "");
      const std::string error = "error: cannot create " + c.variable + " '" + status + "': Not a directory\n";
      EXPECT_EQ(run.err, error);
      EXPECT_EQ(read_file(runner.folder / "warnings"), error);
      EXPECT_FALSE(exists(runner.folder / "test.xml"));
      EXPECT_FALSE(exists(runner.folder / "premature")) << "a refusal is an orderly end";
    }
  }
}

// The premature-exit file tells a run that died, even with a status of 0,
// from one that ended; isolated, a crash is one failed test of a run that ends.
struct EndCase {
  std::vector<std::string> args;
  int exit_code;           // -1: killed by a signal, or any failing status a sanitizer's handler gives
  bool premature;          // the premature-exit file is left behind
  std::string junit_text;  // in XML_OUTPUT_FILE; empty: no file, for Bazel to write its own
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class Ends : public testing::TestWithParam<EndCase> {};

TEST_P(Ends, AsThePrematureExitFileTells) {
  const RunnerRun runner("runner_end");
  const EndCase& c = GetParam();
  const ProcessResult run = run_process(ISOLATION_FIXTURE, with_fixed(c.args), with_environment(runner.environment()));
  if (c.exit_code == -1) {
    EXPECT_NE(run.exit_code, 0);
  } else {
    EXPECT_EQ(run.exit_code, c.exit_code);
  }
  EXPECT_EQ(exists(runner.folder / "premature"), c.premature);
  if (c.junit_text.empty()) {
    EXPECT_FALSE(exists(runner.folder / "test.xml"));
  } else {
    EXPECT_TRUE(read_file(runner.folder / "test.xml").contains(c.junit_text)) << c.junit_text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Ends,
    testing::Values(EndCase{{"--exact", "passes"}, 0, false, R"(<testcase name="passes")"},
                    EndCase{{"--exact", "prints_and_fails"}, 1, false, R"(<failure message=)"},
                    EndCase{{"--exact", "crash_segfault"}, -1, true, ""},
                    EndCase{{"--exact", "crash_exit_zero"}, 1, true, ""},
                    EndCase{{"--exact", "crash_segfault", "--isolate"}, 1, false, R"(type="crash")"},
                    EndCase{{"--exact", "crash_exit_zero", "--isolate"}, 1, false, R"(type="crash")"}));

}  // namespace
}  // namespace harness_tests
