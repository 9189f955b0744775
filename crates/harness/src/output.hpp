// Buffered writing to a file descriptor. A report is written in large blocks,
// not a system call per line, but still appears promptly: on a terminal after
// every event, elsewhere at least every fraction of a second while events come.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace harness {

// Writes all of `bytes` to `fd`, retrying after interruptions. Stops at the
// first error: a closed or failing output leaves the exit status to tell the outcome.
void write_all(int fd, std::string_view bytes);

class Output {
 public:
  // `owns_fd`: the descriptor is closed with the Output.
  Output(int fd, bool interactive, bool owns_fd = false);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // The pending text, to append to.
  std::string& buffer() noexcept { return buffer_; }
  void write(std::string_view text) { buffer_ += text; }

  // Marks the end of an event's text; writes the buffer out when it is due.
  void end_event();
  void flush();

 private:
  int fd_;
  bool interactive_;
  bool owns_fd_;
  std::string buffer_;
  std::chrono::steady_clock::time_point last_flush_;
};

}  // namespace harness
