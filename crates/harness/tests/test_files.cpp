/*
 * Reads and writes whole files in binary mode, throwing when a stream fails. Output paths carry
 * the process id, which keeps processes that run at the same time apart.
 */
#include "test_files.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness_tests {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  // An empty file sets failbit on `text`, which goes unread: the result is "".
  text << in.rdbuf();
  return std::move(text).str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string temporary_path(const std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory && *directory ? directory : "/tmp") + "/harness_tests_" + std::to_string(::getpid()) +
         "_" + name;
}

}  // namespace harness_tests
