// Files the tests write and read back: a fixture's log file, a golden report.
#pragma once

#include <string>

namespace harness_tests {

// The whole file at `path`; throws std::runtime_error when it cannot be read.
std::string read_file(const std::string& path);
// Replaces the file at `path` with `text`; throws std::runtime_error on failure.
void write_file(const std::string& path, const std::string& text);

// A fresh path in the temporary directory for a test's output file, unique to
// this process and `name`.
std::string temporary_path(const std::string& name);

}  // namespace harness_tests
