// The files a run keeps for the test runner, such as Bazel, that asks for them
// through the environment (RunnerRequest, read with the command line): the
// premature-exit file, the shard status file, the warnings file and the JUnit
// report for XML_OUTPUT_FILE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"
#include "os/output.hpp"

namespace harness {

// The files a run keeps for its test runner while it lives. Made once the
// request is read: writes the request's warnings and error and creates the
// premature-exit file. Destroyed at the run's orderly end, whatever its outcome, it
// puts the JUnit report in place and removes the premature-exit file; a run
// that dies leaves the premature-exit file behind and no report.
class RunnerFiles {
 public:
  explicit RunnerFiles(const RunnerRequest& request);
  RunnerFiles(const RunnerFiles&) = delete;
  RunnerFiles& operator=(const RunnerFiles&) = delete;
  ~RunnerFiles();

  // Creates the shard status files the request names, GoogleTest's
  // (GTEST_SHARD_STATUS_FILE, whether or not the run shards: the file says it
  // could) and Bazel's (TEST_SHARD_STATUS_FILE, when its shard is honoured).
  // The runner asked to be told that the executable shards, so a file that
  // cannot be made is an error: false, with "error: MESSAGE" written as the
  // request's error is, and the run must not go on.
  bool create_shard_status_files(const RunnerRequest& request) const;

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

}  // namespace harness
