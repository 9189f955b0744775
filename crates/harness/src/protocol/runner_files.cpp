// The files a run keeps for its test runner: the premature-exit file, the
// shard status file, the warnings file and the JUnit report for XML_OUTPUT_FILE.
#include "protocol/runner_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/output.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// The JUnit report's name until the run ends, beside XML_OUTPUT_FILE.
constexpr const char* partial_suffix = ".partial";

// Creates the file, or updates its time when it exists; the errno of a failure, else 0.
int touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const int error = ::futimens(fd, nullptr) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// Creates the file empty, or empties it, as GoogleTest does its shard status
// file; the errno of a failure, else 0.
int create_empty(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

std::string cannot(std::string_view what, std::string_view variable, const std::string& path, int error) {
  return "cannot " + std::string(what) + " " + std::string(variable) + " '" + shown(path) +
         "': " + std::strerror(error);
}

}  // namespace

RunnerFiles::RunnerFiles(const RunnerRequest& request)
    : premature_exit_file_(request.premature_exit_file),
      warnings_file_(request.warnings_file),
      junit_file_(request.junit_file) {
  if (!premature_exit_file_.empty()) {
    if (const int error = touch(premature_exit_file_)) {
      warn(cannot("create", "TEST_PREMATURE_EXIT_FILE", premature_exit_file_, error));
      premature_exit_file_.clear();
    }
  }
  for (const std::string& warning : request.warnings) warn(warning);
  if (request.error) write("error", *request.error);
}

bool RunnerFiles::create_shard_status_files(const RunnerRequest& request) const {
  // GoogleTest empties its file; Bazel's is touched.
  struct StatusFile {
    std::string_view variable;
    const std::string* path;
    int (*make)(const std::string&);
  };
  const StatusFile files[] = {{"GTEST_SHARD_STATUS_FILE", &request.gtest_shard_status_file, create_empty},
                              {"TEST_SHARD_STATUS_FILE", &request.shard_status_file, touch}};
  for (const auto& [variable, path, make] : files) {
    if (path->empty()) continue;
    if (const int error = make(*path)) {
      write("error", cannot("create", variable, *path, error));
      return false;
    }
  }
  return true;
}

RunnerFiles::~RunnerFiles() {
  if (junit_output_) {
    junit_output_.reset();  // written out and closed
    const std::string partial = junit_file_ + partial_suffix;
    if (::rename(partial.c_str(), junit_file_.c_str()) != 0) {
      warn(cannot("write", "XML_OUTPUT_FILE", junit_file_, errno));
      ::unlink(partial.c_str());
    }
  }
  if (!premature_exit_file_.empty()) ::unlink(premature_exit_file_.c_str());
}

Output* RunnerFiles::junit_output() {
  if (junit_output_ || junit_file_.empty()) return junit_output_ ? &*junit_output_ : nullptr;
  const std::string partial = junit_file_ + partial_suffix;
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    warn(cannot("write", "XML_OUTPUT_FILE", junit_file_, errno));
    junit_file_.clear();
    return nullptr;
  }
  junit_output_.emplace(fd, false, true);
  return &*junit_output_;
}

void RunnerFiles::warn(std::string_view message) const { write("warning", message); }

void RunnerFiles::write(std::string_view severity, std::string_view message) const {
  std::string line(severity);
  line += ": ";
  line += message;
  line += '\n';
  write_all(STDERR_FILENO, line);
  if (warnings_file_.empty()) return;
  const int fd = ::open(warnings_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;  // standard error has it
  write_all(fd, line);
  ::close(fd);
}

}  // namespace harness
