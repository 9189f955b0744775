// Running a program as a child process and collecting what it printed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness_tests {

struct ProcessResult {
  int exit_code = -1;  // the exit status, or 128 + the signal that ended the process
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Environment changes: a value sets the variable, nothing removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // Standard output goes to a pseudo-terminal instead of a pipe.
  bool terminal_output = false;
};

// Runs args[0] (a path) with args as its argv and waits for it to end.
// Throws std::system_error when the process cannot be started.
ProcessResult run_process(const std::vector<std::string>& args, const ProcessOptions& options = {});

}  // namespace harness_tests
