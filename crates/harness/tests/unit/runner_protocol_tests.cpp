// The test protocols' environment variables, read in process: what each sets
// in a run, which values are refused, and the files a run keeps for its test
// runner. Whole runs under a runner's environment are in
// end_to_end/runner_environment_tests.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "protocol/runner_protocol.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

using Variables = std::map<std::string, std::string>;

harness::Environment lookup(const Variables& variables) {
  return [&variables](std::string_view name) -> std::optional<std::string_view> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

harness::Options parsed(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  auto options = harness::parse_command_line(views);
  if (!options) throw std::runtime_error(options.error());
  return *options;
}

struct ReadCase {
  const char* what;
  Variables variables{};
  std::vector<std::string> args{};
  harness::Selection selection{};  // the options' selection afterwards
  std::optional<std::string> logfile{};
  std::string junit_file{};
  std::string shard_status_file{};
  std::vector<std::string> warnings{};
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, IntoTheOptionsAndRequest) {
  const ReadCase& c = GetParam();
  harness::Options options = parsed(c.args);
  const harness::RunnerRequest request = harness::read_runner_environment(options, lookup(c.variables));
  ASSERT_FALSE(request.error) << *request.error;
  EXPECT_TRUE(options.selection == c.selection);
  EXPECT_EQ(options.logfile, c.logfile);
  EXPECT_EQ(request.junit_file, c.junit_file);
  EXPECT_EQ(request.shard_status_file, c.shard_status_file);
  EXPECT_EQ(request.warnings, c.warnings);
  const auto value = [&c](const char* name) { return c.variables.contains(name) ? c.variables.at(name) : ""; };
  EXPECT_EQ(request.premature_exit_file, value("TEST_PREMATURE_EXIT_FILE"));
  EXPECT_EQ(request.warnings_file, value("TEST_WARNINGS_OUTPUT_FILE"));
}

const Variables bazel_shard = {
    {"TEST_TOTAL_SHARDS", "3"},          {"TEST_SHARD_INDEX", "1"},     {"TEST_SHARD_STATUS_FILE", "/s"},
    {"TESTBRIDGE_TEST_ONLY", "adds_up"}, {"XML_OUTPUT_FILE", "/x.xml"}, {"TEST_PREMATURE_EXIT_FILE", "/p"},
    {"TEST_WARNINGS_OUTPUT_FILE", "/w"}, {"TEST_TMPDIR", "/t"},
};

INSTANTIATE_TEST_SUITE_P(
    Environments, Reads,
    testing::Values(ReadCase{.what = "nothing set"},
                    ReadCase{.what = "a Bazel shard",
                             .variables = bazel_shard,
                             .selection = {.filters = {"adds_up"}, .partition = {{2, 3}}},
                             .junit_file = "/x.xml",
                             .shard_status_file = "/s"},
                    ReadCase{.what = "the last shard",
                             .variables = {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}},
                             .selection = {.partition = {{3, 3}}}},
                    ReadCase{.what = "the largest shard",
                             .variables = {{"TEST_TOTAL_SHARDS", "4294967295"}, {"TEST_SHARD_INDEX", "4294967294"}},
                             .selection = {.partition = {{4294967295u, 4294967295u}}}},
                    // A status file is touched only for a shard.
                    ReadCase{.what = "a status file alone", .variables = {{"TEST_SHARD_STATUS_FILE", "/s"}}},
                    ReadCase{.what = "empty values",
                             .variables = {{"TEST_TOTAL_SHARDS", ""},
                                           {"TEST_SHARD_INDEX", ""},
                                           {"TESTBRIDGE_TEST_ONLY", ""},
                                           {"XML_OUTPUT_FILE", ""},
                                           {"TEST_PREMATURE_EXIT_FILE", ""}}},
                    ReadCase{.what = "the filter with --exact",
                             .variables = {{"TESTBRIDGE_TEST_ONLY", "adds_up"}},
                             .args = {"--exact", "--skip", "x"},
                             .selection = {.filters = {"adds_up"}, .exact = true, .skips = {"x"}}},
                    ReadCase{.what = "the command line wins",
                             .variables = bazel_shard,
                             .args = {"--partition", "1/2", "fails", "--logfile", "/l.xml"},
                             .selection = {.filters = {"fails"}, .partition = {{1, 2}}},
                             .logfile = "/l.xml",
                             .warnings = {"TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is given",
                                          "TESTBRIDGE_TEST_ONLY is ignored: a FILTER is given",
                                          "XML_OUTPUT_FILE is ignored: --logfile is given"}},
                    // Overridden, the shard variables are not checked either.
                    ReadCase{.what = "--partition over a malformed shard",
                             .variables = {{"TEST_SHARD_INDEX", "x"}},
                             .args = {"--partition", "2/2"},
                             .selection = {.partition = {{2, 2}}},
                             .warnings = {
                                 "TEST_TOTAL_SHARDS and TEST_SHARD_INDEX are ignored: --partition is given"}}));

struct RefusedCase {
  Variables variables;
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << testing::PrintToString(c.variables); }

class Refuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refuses, WithThisError) {
  harness::Options options = parsed({});
  Variables variables = GetParam().variables;
  variables["TEST_SHARD_STATUS_FILE"] = "/s";
  const harness::RunnerRequest request = harness::read_runner_environment(options, lookup(variables));
  EXPECT_EQ(request.error, GetParam().error);
  EXPECT_FALSE(options.selection.partition);
  EXPECT_EQ(request.shard_status_file, "");
}

std::string bad_total(const std::string& value) {
  return "invalid value '" + value + "' for TEST_TOTAL_SHARDS: expected a whole number from 1 to 4294967295";
}
std::string bad_index(const std::string& value, const std::string& last) {
  return "invalid value '" + value + "' for TEST_SHARD_INDEX: expected a whole number from 0 to " + last +
         ", below TEST_TOTAL_SHARDS";
}
Variables shard(std::string total, std::string index) {
  return {{"TEST_TOTAL_SHARDS", std::move(total)}, {"TEST_SHARD_INDEX", std::move(index)}};
}

INSTANTIATE_TEST_SUITE_P(
    Shards, Refuses,
    testing::Values(
        RefusedCase{{{"TEST_SHARD_INDEX", "1"}}, "TEST_SHARD_INDEX is set, to '1', but TEST_TOTAL_SHARDS is not"},
        RefusedCase{{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", ""}},
                    "TEST_TOTAL_SHARDS is set, to '3', but TEST_SHARD_INDEX is not"},
        RefusedCase{shard("0", "0"), bad_total("0")}, RefusedCase{shard("x", "0"), bad_total("x")},
        RefusedCase{shard("-1", "0"), bad_total("-1")}, RefusedCase{shard("+3", "0"), bad_total("+3")},
        RefusedCase{shard(" 3", "0"), bad_total(" 3")}, RefusedCase{shard("3 ", "0"), bad_total("3 ")},
        RefusedCase{shard("3.0", "0"), bad_total("3.0")},
        RefusedCase{shard("4294967296", "0"), bad_total("4294967296")},
        RefusedCase{shard("3\n", "0"), bad_total("3\\n")},  // shown escaped, on one line
        RefusedCase{shard("3", "3"), bad_index("3", "2")}, RefusedCase{shard("3", "-1"), bad_index("-1", "2")},
        RefusedCase{shard("3", "0x1"), bad_index("0x1", "2")}, RefusedCase{shard("1", "1"), bad_index("1", "0")}));

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(RunnerFiles, MarkTheRunWhileItLasts) {
  const TemporaryFolder folder("runner_files");
  write_file(folder / "warnings", "earlier\n");
  write_file(folder / "status", "");
  ::timespec epoch[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "status").c_str(), epoch, 0), 0);
  const harness::RunnerRequest request{.shard_status_file = folder / "status",
                                       .premature_exit_file = folder / "premature",
                                       .warnings_file = folder / "warnings",
                                       .warnings = {"one", "two"}};
  testing::internal::CaptureStderr();
  {
    const harness::RunnerFiles files(request);
    EXPECT_TRUE(exists(folder / "premature"));
    files.warn("three");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: one\nwarning: two\nwarning: three\n");
  EXPECT_FALSE(exists(folder / "premature"));
  EXPECT_EQ(read_file(folder / "warnings"), "earlier\nwarning: one\nwarning: two\nwarning: three\n");
  struct stat status {};
  ASSERT_EQ(::stat((folder / "status").c_str(), &status), 0);
  EXPECT_GT(status.st_mtim.tv_sec, 0) << "the status file was not touched";
}

TEST(RunnerFiles, ReportARefusalWithoutTouchingTheStatusFile) {
  const TemporaryFolder folder("runner_refusal");
  const harness::RunnerRequest request{.shard_status_file = folder / "status",
                                       .premature_exit_file = folder / "premature",
                                       .warnings_file = folder / "warnings",
                                       .error = "bad shard"};
  testing::internal::CaptureStderr();
  { const harness::RunnerFiles files(request); }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: bad shard\n");
  EXPECT_EQ(read_file(folder / "warnings"), "error: bad shard\n");
  EXPECT_FALSE(exists(folder / "status"));
  EXPECT_FALSE(exists(folder / "premature"));
}

TEST(RunnerFiles, WarnWhenAFileCannotBeMade) {
  const TemporaryFolder folder("runner_unwritable");
  const std::string missing = folder / "missing";
  const harness::RunnerRequest request{.shard_status_file = missing + "/status",
                                       .premature_exit_file = missing + "/premature"};
  testing::internal::CaptureStderr();
  { const harness::RunnerFiles files(request); }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: cannot create TEST_PREMATURE_EXIT_FILE '" + missing +
                                                        "/premature': No such file or directory\n"
                                                        "warning: cannot touch TEST_SHARD_STATUS_FILE '" +
                                                        missing + "/status': No such file or directory\n");
}

}  // namespace
}  // namespace harness_tests
