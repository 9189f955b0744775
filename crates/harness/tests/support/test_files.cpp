/*
 * Reads and writes whole files in binary mode, throws when a stream fails, and gives a test a
 * folder that lives as long as its object. An update run rewrites a golden report before reading
 * it back, so the report is then compared with itself.
 */
#include "test_files.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace harness_tests {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Tested after the write, which catches a failed open too: the insertion does nothing on a
  // failed stream.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string temporary_path(const std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset: process 42 and name "a" then give /tmp/harness_tests_42_a.
  return std::string(directory && *directory ? directory : "/tmp") + "/harness_tests_" + std::to_string(::getpid()) +
         "_" + name;
}

TemporaryFolder::TemporaryFolder(const std::string& name) : path_(temporary_path(name)) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directory(path_);
}

TemporaryFolder::~TemporaryFolder() { std::filesystem::remove_all(path_); }

std::string golden_path(const std::string& name) { return std::string(GOLDEN_DIR) + "/" + name; }

std::string golden_report(const std::string& name, const std::string& report) {
  const char* update = std::getenv("HARNESS_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") write_file(golden_path(name), report);
  return read_file(golden_path(name));
}

}  // namespace harness_tests
