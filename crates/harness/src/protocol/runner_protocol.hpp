// The test protocols' environment variables: how a test runner such as Bazel
// asks a test executable for one shard of its tests, a filter and a JUnit
// report, and learns whether the executable ended in order. The command line
// wins over each of them.
//
//   TEST_TOTAL_SHARDS, TEST_SHARD_INDEX  the shard to run, as --partition INDEX+1/TOTAL
//   TEST_SHARD_STATUS_FILE               touched when the run honours the shard
//   TESTBRIDGE_TEST_ONLY                 a FILTER (Bazel's --test_filter)
//   XML_OUTPUT_FILE                      the JUnit report goes there too
//   TEST_PREMATURE_EXIT_FILE             exists from the start of the run to its orderly end
//   TEST_WARNINGS_OUTPUT_FILE            warnings about these variables are appended there
//   TEST_TMPDIR                          where temporary files go
//
// An empty value counts as unset. runner_protocol.cpp reads the variables;
// runner_files.cpp keeps the files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "os/environment_variables.hpp"
#include "os/output.hpp"

namespace harness {

// What the environment asks of a run beyond what it changes in the Options.
// A path is empty when the variable is unset or the command line overrides it.
// Every member has an initializer, as in Selection.
struct RunnerRequest {
  std::string junit_file{};           // XML_OUTPUT_FILE, unless --logfile is given
  std::string shard_status_file{};    // TEST_SHARD_STATUS_FILE, when the shard is honoured
  std::string premature_exit_file{};  // TEST_PREMATURE_EXIT_FILE
  std::string warnings_file{};        // TEST_WARNINGS_OUTPUT_FILE
  std::vector<std::string> warnings{};
  // The shard variables are malformed or contradict each other. Like
  // GoogleTest, the run is refused rather than run whole or not at all in
  // every shard, which would hide the fault.
  std::optional<std::string> error{};
};

// Reads the variables and applies them to the options the command line left
// unset: the shard becomes the partition, TESTBRIDGE_TEST_ONLY a filter. A
// variable the command line overrides is ignored with a warning.
//   TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=1  ->  options.selection.partition == {2, 3}
RunnerRequest read_runner_environment(Options& options, const Environment& environment);

// The files a run keeps for its test runner while it lives. Made once the
// request is read: writes the request's warnings and error, creates the
// premature-exit file and, unless the request is refused, touches the shard
// status file. Destroyed at the run's orderly end, whatever its outcome, it
// puts the JUnit report in place and removes the premature-exit file; a run
// that dies leaves the premature-exit file behind and no report.
class RunnerFiles {
 public:
  explicit RunnerFiles(const RunnerRequest& request);
  RunnerFiles(const RunnerFiles&) = delete;
  RunnerFiles& operator=(const RunnerFiles&) = delete;
  ~RunnerFiles();

  // Where the JUnit report for XML_OUTPUT_FILE goes, made on the first call;
  // null when none is asked for or it cannot be made (with a warning). It is
  // a file beside XML_OUTPUT_FILE, renamed to it at the end: a partial report
  // there would keep Bazel from writing its own.
  Output* junit_output();

  // Writes "warning: MESSAGE" to standard error and appends it to the warnings file.
  void warn(std::string_view message) const;

 private:
  void write(std::string_view severity, std::string_view message) const;

  std::string premature_exit_file_;
  std::string warnings_file_;
  std::string junit_file_;
  std::optional<Output> junit_output_;
};

// The paragraph of --help on these variables.
std::string_view environment_help();

}  // namespace harness
