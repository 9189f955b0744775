#include "os/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "harness/main.hpp"

namespace harness {
namespace {

// Half of a pipe's default capacity (64 KiB on Linux): a block that fits
// while the reader drains the one before. A block a little larger than the
// pipe puts the writer to sleep on every write until the reader has taken it
// all, which cost a run of 10,000 quick tests read through a pipe half again
// its time when the run had a second thread.
constexpr std::size_t flush_size = std::size_t{32} * 1024;

}  // namespace

Output::Output(int fd, bool interactive, bool owns_fd, std::string name)
    : fd_(fd), interactive_(interactive), owns_fd_(owns_fd), name_(std::move(name)) {
  buffer_.reserve(flush_size + 4096);
}

Output::~Output() {
  flush();
  if (owns_fd_) ::close(fd_);
}

void Output::end_event() {
  if (interactive_ || buffer_.size() >= flush_size) flush();
}

int write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return EIO;  // not expected for a non-empty write; nothing would come of retrying
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // A non-blocking descriptor (shared with whoever set it so) that is full:
      // wait for the reader instead of dropping the rest of the report.
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, -1);
      continue;
    }
    return error;
  }
  return 0;
}

void Output::flush() noexcept {
  if (buffer_.empty()) return;
  if (error_ == 0) error_ = write_all(fd_, buffer_);
  buffer_.clear();
}

std::size_t Output::make_room(std::size_t bytes) noexcept {
  if (buffer_.capacity() - buffer_.size() < bytes) flush();
  return buffer_.capacity() - buffer_.size();
}

void Output::put(std::string_view text) noexcept {
  if (make_room(text.size()) >= text.size()) {
    buffer_ += text;
  } else if (error_ == 0) {
    error_ = write_all(fd_, text);  // the buffer was flushed by make_room()
  }
}

int close_outputs(int status, std::initializer_list<Output*> outputs) noexcept {
  for (Output* out : outputs) {
    if (out == nullptr) continue;
    out->flush();
    if (out->error() != 0) {
      std::fprintf(stderr, "error: cannot write the report to %s: %s\n", out->name().c_str(),
                   std::strerror(out->error()));
      status = exit_write_error;
    }
  }
  return status;
}

}  // namespace harness
