/*
 * Gathers text in a buffer and writes it to a descriptor in blocks. The end of an event decides
 * whether to flush, by terminal, size or elapsed time. Each flush empties the buffer and restarts
 * the interval; destruction flushes the rest.
 */
#include "output.hpp"

#include <cerrno>
#include <unistd.h>

namespace harness {
namespace {

constexpr std::size_t flush_size = 64 * 1024;
constexpr auto flush_interval = std::chrono::milliseconds(200);

}  // namespace

Output::Output(int fd, bool interactive, bool owns_fd)
    : fd_(fd), interactive_(interactive), owns_fd_(owns_fd), last_flush_(std::chrono::steady_clock::now()) {
  // The extra 4096 bytes let an event that starts just below flush_size be appended without
  // reallocating.
  buffer_.reserve(flush_size + 4096);
}

Output::~Output() {
  flush();
  if (owns_fd_) ::close(fd_);
}

void Output::end_event() {
  if (interactive_ || buffer_.size() >= flush_size) {
    flush();
  } else if (std::chrono::steady_clock::now() - last_flush_ >= flush_interval) {
    flush();
  }
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // After a short write, the next pass sends the remaining tail.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Output::flush() {
  write_all(fd_, buffer_);
  buffer_.clear();
  last_flush_ = std::chrono::steady_clock::now();
}

}  // namespace harness
