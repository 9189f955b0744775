// How a run ends for the protocols' callers: the exit status of a selection
// without tests under --no-tests and GoogleTest's filters, the shard status
// file, GoogleTest's sharding variables and the TAP bail-out of a run that
// cannot start.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

struct NoTestsCase {
  std::vector<std::string> args;
  std::vector<std::string> env;
  int exit_code;
  std::string err;  // standard error, whole
};

void PrintTo(const NoTestsCase& c, std::ostream* out) { *out << testing::PrintToString(c.args); }

class NoTests : public testing::TestWithParam<NoTestsCase> {};

TEST_P(NoTests, EndWithThisStatus) {
  const ProcessResult run = run_process(GOLDEN_FIXTURE, GetParam().args, with_environment(GetParam().env));
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.out;
  EXPECT_EQ(run.err, GetParam().err);
}

const std::string none = "error: no tests to run\n";
const std::string gtest_none = "error: no tests to run (no test matches the GoogleTest filter)\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, NoTests,
    testing::Values(
        NoTestsCase{{"no_such_test"}, {}, 0, ""}, NoTestsCase{{"no_such_test", "--no-tests", "pass"}, {}, 0, ""},
        NoTestsCase{{"no_such_test", "--no-tests=warn"}, {}, 0, "warning: no tests to run\n"},
        NoTestsCase{{"no_such_test", "--no-tests", "fail"}, {}, 4, none},
        // A selection holding only ignored tests is not empty.
        NoTestsCase{{"waits_for", "--no-tests", "fail"}, {}, 0, ""},
        NoTestsCase{{"adds_up", "--no-tests", "fail"}, {}, 0, ""},
        NoTestsCase{{"compares_markup", "--no-tests", "fail"}, {}, 1, ""},
        // GoogleTest's filter: a named test that is gone fails, as under gtest_discover_tests.
        NoTestsCase{{"--gtest_filter=golden_fixture.renamed", "--gtest_also_run_disabled_tests"}, {}, 4, gtest_none},
        NoTestsCase{{"--gtest_filter=golden_fixture.adds_up", "--gtest_also_run_disabled_tests"}, {}, 0, ""},
        NoTestsCase{{"--gtest_filter=other_suite.adds_up"}, {}, 4, gtest_none},
        NoTestsCase{{"--no-tests=pass", "--gtest_filter=golden_fixture.renamed"}, {}, 0, ""},
        NoTestsCase{{}, {"GTEST_FILTER=golden_fixture.renamed"}, 4, gtest_none},
        // A pattern that matches nothing is GoogleTest's own case: it passes.
        NoTestsCase{{"--gtest_filter=golden_fixture.renamed*"}, {}, 0, ""},
        NoTestsCase{{"--gtest_filter=-*"}, {}, 0, ""}),
    [](const testing::TestParamInfo<NoTestsCase>& param) {
      std::string name = std::to_string(param.index);
      for (const std::string& word : param.param.args) {
        for (const char c : word) {
          if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
      }
      return name;
    });

// The tests a run reports, from its JSON lines.
std::vector<std::string> reported_names(const std::string& report) {
  std::vector<std::string> names;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::string key = "\"type\":\"test\",\"event\":\"";
    if (!line.contains(key) || line.contains("\"event\":\"started\"")) continue;
    const std::size_t at = line.find("\"name\":\"") + 8;
    names.push_back(line.substr(at, line.find('"', at) - at));
  }
  return names;
}

// GTEST_TOTAL_SHARDS shards run every test once, and each creates the status file.
TEST(GtestSharding, ShardsRunEveryTestOnceAndSayTheyShard) {
  const std::vector<std::string> args = {"--skip", "prints", "--format", "json", "--test-threads", "2"};
  const std::vector<std::string> whole = reported_names(run_process(GOLDEN_FIXTURE, args).out);
  ASSERT_EQ(whole.size(), 8u);
  for (const int total : {2, 3, 11}) {
    std::multiset<std::string> seen;
    for (int index = 0; index < total; ++index) {
      const std::string status = temporary_path("shard_status_" + std::to_string(index));
      std::filesystem::remove(status);
      const ProcessResult run = run_process(GOLDEN_FIXTURE, args,
                                            with_environment({"GTEST_TOTAL_SHARDS=" + std::to_string(total),
                                                              "GTEST_SHARD_INDEX=" + std::to_string(index),
                                                              "GTEST_SHARD_STATUS_FILE=" + status}));
      EXPECT_NE(run.exit_code, 2) << run.err;
      EXPECT_TRUE(std::filesystem::exists(status)) << "shard " << index << " of " << total;
      std::filesystem::remove(status);
      for (const std::string& name : reported_names(run.out)) seen.insert(name);
    }
    EXPECT_EQ(seen, std::multiset<std::string>(whole.begin(), whole.end())) << total << " shards";
  }
}

class ShardStatusFile : public testing::TestWithParam<std::vector<std::string>> {};

// The shard status file is made as any file a program writes: readable by
// all, under umask 022 mode 0644.
TEST_P(ShardStatusFile, IsCreatedReadableByAll) {
  const std::string status = temporary_path("shard_status_mode");
  std::filesystem::remove(status);
  std::vector<std::string> env = GetParam();
  env.back() += status;
  const ProcessResult run = run_process(
      "/bin/sh", {"-c", R"(umask 022 && exec "$0" "$@")", GOLDEN_FIXTURE, "--exact", "adds_up", "--format", "json"},
      with_environment(env));
  EXPECT_NE(run.exit_code, 2) << run.err;
  ASSERT_TRUE(std::filesystem::exists(status)) << run.err;
  EXPECT_EQ(std::filesystem::status(status).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  std::filesystem::remove(status);
}

INSTANTIATE_TEST_SUITE_P(Runners, ShardStatusFile,
                         testing::Values(std::vector<std::string>{"GTEST_SHARD_STATUS_FILE="},
                                         std::vector<std::string>{"TEST_TOTAL_SHARDS=1", "TEST_SHARD_INDEX=0",
                                                                  "TEST_SHARD_STATUS_FILE="}));

// Refused as Bazel's shard is: the error alone on standard error, and a TAP
// reader of standard output told why.
TEST(GtestSharding, InconsistentVariablesAreRefusedBeforeAnythingRuns) {
  const std::string error =
      "invalid value '2' for GTEST_SHARD_INDEX: expected a whole number from 0 to 1, below GTEST_TOTAL_SHARDS";
  const ProcessOptions shard = with_environment({"GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=2"});
  const ProcessResult run = run_process(GOLDEN_FIXTURE, {}, shard);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error: " + error + "\n");
  const ProcessResult tap = run_process(GOLDEN_FIXTURE, {"--format", "tap"}, shard);
  EXPECT_EQ(tap.exit_code, 2);
  EXPECT_EQ(tap.out, "Bail out! " + error + "\n");
}

// A TAP reader of a run that cannot start learns why instead of waiting for
// a plan; the reason is on standard error as well.
TEST(TapBailOut, RunThatCannotStartBailsOut) {
  const std::string blocker = temporary_path("not_a_directory");
  write_file(blocker, "");
  const std::vector<std::vector<std::string>> runs = {
      {"--format", "tap", "--gtest_output=xml:" + blocker + "/report.xml"},
      {"--format", "tap", "--no-time", "--gtest_brief=0", "--gtest_output=json:" + blocker + "/sub/"},
  };
  for (const auto& args : runs) {
    const ProcessResult run = run_process(GOLDEN_FIXTURE, args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "Bail out! cannot open the --gtest_output file\n");
    EXPECT_TRUE(run.err.contains("Not a directory")) << run.err;
  }
  const ProcessResult status = run_process(GOLDEN_FIXTURE, {"--format", "tap"},
                                           with_environment({"GTEST_SHARD_STATUS_FILE=" + blocker + "/status"}));
  EXPECT_EQ(status.exit_code, 2);
  EXPECT_EQ(status.out, "Bail out! cannot create the shard status file\n");
  // Another format on standard output gets nothing.
  const ProcessResult pretty = run_process(GOLDEN_FIXTURE, {"--gtest_output=xml:" + blocker + "/report.xml"});
  EXPECT_EQ(pretty.exit_code, 2);
  EXPECT_EQ(pretty.out, "");
  std::filesystem::remove(blocker);
}

}  // namespace
}  // namespace harness_tests
