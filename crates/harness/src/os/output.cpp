#include "os/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "harness/main.hpp"
#include "os/own_process.hpp"

namespace harness {
namespace {

// Half of a pipe's default capacity (64 KiB on Linux): a block that fits
// while the reader drains the one before. A block a little larger than the
// pipe puts the writer to sleep on every write until the reader has taken it
// all, which cost a run of 10,000 quick tests read through a pipe half again
// its time when the run had a second thread.
constexpr std::size_t flush_size = std::size_t{32} * 1024;

// Descriptors kept free below the limit, for what the run opens after.
constexpr int spare_below_limit = 16;

int high_floor() noexcept {
  int floor = private_fd_floor;
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const rlim_t room = files.rlim_cur > spare_below_limit ? files.rlim_cur - spare_below_limit : 0;
    floor = static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(floor), room));
  }
  return std::max(floor, STDERR_FILENO + 1);
}

}  // namespace

int duplicate_high(int fd) noexcept {
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, high_floor());
  return high >= 0 || errno == EBADF ? high : ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

PrivateDescriptor::PrivateDescriptor(int fd, bool movable) noexcept : fd_(fd) {
  if (movable && fd >= 0 && fd < high_floor()) {
    if (const int high = duplicate_high(fd); high > fd) {
      ::close(fd);
      fd_ = high;
    }
  }
  struct stat file {};
  if (fd_ >= 0 && ::fstat(fd_, &file) == 0) {
    noted_ = true;
    device_ = file.st_dev;
    inode_ = file.st_ino;
  }
}

int PrivateDescriptor::check() const noexcept {
  if (!noted_) return 0;  // a write says what is wrong
  struct stat file {};
  if (::fstat(fd_, &file) != 0 || file.st_dev != device_ || file.st_ino != inode_) return EBADF;
  return 0;
}

Output::Output(int fd, bool interactive, bool owns_fd, std::string name)
    : fd_(fd, owns_fd), interactive_(interactive), owns_fd_(owns_fd), name_(std::move(name)) {
  buffer_.reserve(flush_size + 4096);
}

Output::~Output() {
  flush();
  // Not a descriptor a test opened in its number since.
  if (owns_fd_ && fd_.check() == 0) ::close(fd_.get());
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

void Output::write_out(std::string_view text) noexcept {
  // A process a test forked that got this far ends before it writes a report of its own.
  if (outside_own_process()) [[unlikely]] {
    ::_exit(exit_forked_return);
  }
  if (error_ == 0) error_ = fd_.check();
  if (error_ == 0) error_ = write_all(fd_.get(), text);
}

void Output::flush() noexcept {
  if (buffer_.empty()) return;
  write_out(buffer_);
  buffer_.clear();
}

std::size_t Output::make_room(std::size_t bytes) noexcept {
  if (buffer_.capacity() - buffer_.size() < bytes) flush();
  return buffer_.capacity() - buffer_.size();
}

void Output::put(std::string_view text) noexcept {
  if (make_room(text.size()) >= text.size()) {
    buffer_ += text;
  } else {
    write_out(text);  // the buffer was flushed by make_room()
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
