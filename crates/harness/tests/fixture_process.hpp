// Running a fixture executable as a child process and collecting what it wrote.
#pragma once

#include <string>
#include <vector>

namespace report_tests {

struct ProcessResult {
  int exit_code = -1;  // -1: killed by a signal
  std::string out;
  std::string err;
};

// Runs `program` with `args` (argv[0] is `program`), with `extra_env` entries
// ("NAME=value") added to this process's environment.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& extra_env = {});

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// A fresh path in the temporary directory for a test's output file.
std::string temporary_path(const std::string& name);

}  // namespace report_tests
