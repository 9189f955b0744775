// Buffered writing to a file descriptor. A report is written in large blocks,
// not a system call per line, but still appears promptly: on a terminal after
// every event, elsewhere when the buffer is full or the run's flusher comes by
// (threads/worker_pool.hpp), within a fraction of a second of the event. An
// Output that cannot write remembers why, so that the run's exit status can
// say so.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace harness {

// Writes all of `bytes` to `fd`, retrying after interruptions and waiting
// while a non-blocking descriptor is full. Returns 0, or the errno value of
// the error that stopped it. Safe in a signal handler.
int write_all(int fd, std::string_view bytes) noexcept;

// Where a report's descriptors are moved, out of the way of the low numbers
// a test's open() or dup() gets: this, or as near the descriptor limit as
// leaves room for a few, when the limit is lower.
inline constexpr int private_fd_floor = 512;

// A new descriptor for the file of `fd`, closed on exec, as high as
// private_fd_floor says, or the lowest above the standard ones when none is
// free up there; -1 with errno when none can be had.
int duplicate_high(int fd) noexcept;

// A descriptor of a report's own, as a test cannot take it away unnoticed:
// moved high when it is the report's to move, and noted by its file's device
// and inode, so that a test that closes it and opens a file of its own in its
// number is found out before the report goes there. The descriptor the
// reports write to, whatever the tests do to the standard ones.
class PrivateDescriptor {
 public:
  // `movable`: `fd` is the report's own, moved up (and the old number
  // closed) unless it is high already.
  PrivateDescriptor(int fd, bool movable) noexcept;

  int get() const noexcept { return fd_; }
  // 0 while the descriptor is the file noted at the start, else EBADF. Safe
  // in a signal handler; a system call.
  int check() const noexcept;

 private:
  int fd_;
  bool noted_ = false;  // the file could be looked at: a closed descriptor is not
  dev_t device_{};
  ino_t inode_{};
};

class Output;

// Writes out what each of `outputs` (null ones left out) holds and returns
// `status`, or exit_write_error when one of them could not be written in
// full; one line on standard error then says which and why:
//   "error: cannot write the report to standard output: No space left on device"
int close_outputs(int status, std::initializer_list<Output*> outputs) noexcept;

class Output {
 public:
  // `owns_fd`: the descriptor is the Output's, moved high and closed with
  // it. `name` is the stream as an error message names it: "standard
  // output", "log file 'x.xml'". Each write first checks that the descriptor
  // is still the file it was (PrivateDescriptor), and a process a test forked
  // that gets here ends (own_process.hpp) instead of writing.
  Output(int fd, bool interactive, bool owns_fd = false, std::string name = "standard output");
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // The pending text, to append to.
  std::string& buffer() noexcept { return buffer_; }
  void write(std::string_view text) { buffer_ += text; }

  // Marks the end of an event's text; writes the buffer out on a terminal or
  // once it has grown large. What is left waits for the next flush().
  void end_event();
  // Writes the pending text out. Safe in a signal handler.
  void flush() noexcept;

  // The errno value of the first write that failed, or 0 (EBADF when the
  // descriptor was closed or is another file now). After a failure
  // nothing more is written: the report is incomplete whatever comes next.
  int error() const noexcept { return error_; }
  const std::string& name() const noexcept { return name_; }

  // For a report completed in a signal handler, where nothing may allocate.
  // make_room() writes the pending text out unless `bytes` more fit in the
  // buffer as it is, and returns how many fit now: appending that many to
  // buffer() allocates nothing.
  std::size_t make_room(std::size_t bytes) noexcept;
  // Appends `text` without allocating: to the buffer when it fits, or written
  // out at once after the pending text.
  void put(std::string_view text) noexcept;
  // Appends `format(buffer(), text)` without allocating, where `format`
  // appends at most `expansion` bytes per byte of `text`, as the escapes do.
  // A text whose worst case would not fit in the buffer is cut to fit (an
  // escape turns a character cut in two into U+FFFD).
  template <class Format>
  void put_formatted(std::string_view text, std::size_t expansion, Format format) noexcept {
    constexpr std::size_t quotes = 8;
    const std::size_t room = make_room(text.size() * expansion + quotes);
    if (text.size() * expansion + quotes > room) text = text.substr(0, room > quotes ? (room - quotes) / expansion : 0);
    format(buffer_, text);
  }

 private:
  // Writes `text` out unless an earlier write failed.
  void write_out(std::string_view text) noexcept;

  PrivateDescriptor fd_;
  bool interactive_;
  bool owns_fd_;
  int error_ = 0;
  std::string name_;
  std::string buffer_;
};

}  // namespace harness
