// A report that cannot be written in full fails the run: standard output on
// a full disk, closed, or a pipe with no reader, and a log file on a full
// disk, for a run, --list and --help. A non-blocking standard output that
// fills up is waited for, not cut short.
#include <gtest/gtest.h>

#include <thread>

#include "live_process.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

struct WriteErrorCase {
  const char* name;
  StdoutSetup setup;
  std::vector<std::string> args;
  std::string error;  // the line on standard error
};

const std::vector<std::string> passing_run = {"--exact", "long_1_passes", "--color", "never"};

std::vector<std::string> passing_run_and(std::vector<std::string> more) {
  more.insert(more.begin(), passing_run.begin(), passing_run.end());
  return more;
}

const std::string stdout_error = "error: cannot write the report to standard output: ";

const WriteErrorCase write_error_cases[] = {
    {"full_disk", {StdoutKind::File, "/dev/full"}, passing_run, stdout_error + "No space left on device\n"},
    {"closed", {StdoutKind::Closed}, passing_run, stdout_error},
    {"no_reader", {StdoutKind::BrokenPipe}, passing_run, stdout_error + "Broken pipe\n"},
    {"json_on_full_disk",
     {StdoutKind::File, "/dev/full"},
     passing_run_and({"--format", "json"}),
     stdout_error + "No space left on device\n"},
    {"junit_on_full_disk",
     {StdoutKind::File, "/dev/full"},
     passing_run_and({"--format", "junit"}),
     stdout_error + "No space left on device\n"},
    {"log_file_on_full_disk",
     {StdoutKind::Pipe},
     passing_run_and({"--format", "json", "--logfile", "/dev/full"}),
     "error: cannot write the report to log file '/dev/full': No space left on device\n"},
    {"list_on_full_disk", {StdoutKind::File, "/dev/full"}, {"--list"}, stdout_error + "No space left on device\n"},
    {"help_on_full_disk", {StdoutKind::File, "/dev/full"}, {"--help"}, stdout_error + "No space left on device\n"},
    {"list_with_no_reader", {StdoutKind::BrokenPipe}, {"--list"}, stdout_error + "Broken pipe\n"},
};

class WriteError : public testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteError, FailsTheRunWithOneLineOnStandardError) {
  const WriteErrorCase& c = GetParam();
  LiveProcess run(ABNORMAL_END_FIXTURE, c.args, c.setup);
  EXPECT_EQ(run.wait(), 3) << run.err();
  EXPECT_TRUE(run.err().starts_with(c.error)) << run.err();
  EXPECT_EQ(run.err().find('\n'), run.err().size() - 1) << run.err();
}

INSTANTIATE_TEST_SUITE_P(Streams, WriteError, testing::ValuesIn(write_error_cases),
                         [](const testing::TestParamInfo<WriteErrorCase>& param) { return param.param.name; });

// The same run, written in full, succeeds: the failures above are the stream's.
TEST(WriteError, SameRunToAWorkingStreamSucceeds) {
  const ProcessResult run = run_process(ABNORMAL_END_FIXTURE, passing_run_and({"--format", "json"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// A pipe holds 64 KiB; the report of a 300 KiB failure message must wait for
// the slow reader to take it, all of it, summary included.
TEST(WriteError, NonBlockingStandardOutputIsWaitedFor) {
  LiveProcess run(ABNORMAL_END_FIXTURE, {"long_", "--color", "never", "--test-threads", "1"},
                  {StdoutKind::NonBlockingPipe});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the child fills the pipe meanwhile
  EXPECT_EQ(run.wait(), 1) << run.err();
  EXPECT_EQ(run.err(), "");
  EXPECT_TRUE(run.out().contains(std::string(300 * 1024, 'x') + "\n")) << run.out().size();
  EXPECT_TRUE(run.out().contains("\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; "))
      << run.out().substr(run.out().size() > 200 ? run.out().size() - 200 : 0);
  EXPECT_TRUE(run.out().ends_with("s\n\n"));
}

}  // namespace
}  // namespace harness_tests
