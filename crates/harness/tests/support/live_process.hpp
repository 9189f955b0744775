// A child process whose standard output a test sets up as it needs: a pipe
// read while the child still runs, a pipe nobody reads, a non-blocking one,
// a file such as /dev/full, or no standard output at all.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace harness_tests {

enum class StdoutKind {
  Pipe,             // read by the test
  NonBlockingPipe,  // read by the test; the child's end is non-blocking
  BrokenPipe,       // its read end closed before the child starts, with SIGPIPE ignored in the child
  File,             // `StdoutSetup::path`, opened for writing
  Closed,           // descriptor 1 not open
};

struct StdoutSetup {
  StdoutKind kind = StdoutKind::Pipe;
  std::string path{};  // for File
};

class LiveProcess {
 public:
  LiveProcess(const std::string& program, const std::vector<std::string>& args, const StdoutSetup& setup = {});
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  ~LiveProcess();  // kills the child if it still runs

  // Reads standard output until it holds `text` or `limit` has passed, and
  // returns all of it read so far.
  const std::string& read_until(std::string_view text, std::chrono::milliseconds limit);
  // Waits for the child to end, reading standard output and error to their
  // end; returns the exit status, or 128 + the signal that ended it.
  int wait();
  void kill();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  // Reads what is there, waiting up to `limit`; false at the end of both streams.
  bool read_some(std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int status_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace harness_tests
