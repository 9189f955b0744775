// Running a program as a child process and collecting what it printed: the one
// way both test executables start the fixtures and the tools they check with.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harness_tests {

struct ProcessResult {
  int exit_code = -1;  // the exit status, or 128 + the signal that ended the process
  std::string out;
  std::string err;
  std::chrono::microseconds cpu_time{};  // user and system time of the process and its threads
};

struct ProcessOptions {
  // Environment changes: a value sets the variable, nothing removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
  // Standard output goes to a pseudo-terminal instead of a pipe.
  bool terminal_output = false;
  // Standard descriptors (0, 1 or 2) the child starts with closed instead of
  // connected; what it would have written there is not collected.
  std::vector<int> closed{};
};

// Runs args[0] (a path) with args as its argv and waits for it to end. Its
// standard input reads from /dev/null.
// Throws std::system_error when the process cannot be started.
ProcessResult run_process(const std::vector<std::string>& args, const ProcessOptions& options = {});

// Runs `program` with `args` after it.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

// Options that add `entries` ("NAME=value") to the child's environment.
ProcessOptions with_environment(const std::vector<std::string>& entries);

// The lines of what a process printed, without their line ends.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace harness_tests
