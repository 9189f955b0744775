// A file descriptor that closes itself: the one owner of a descriptor the
// harness opened, movable and not copyable.
#pragma once

#include <unistd.h>

#include <utility>

namespace harness {

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~UniqueFd() { reset(); }

  // -1 when it holds none.
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Lets the descriptor go unclosed, as one that is no longer the file it was.
  void release() noexcept { fd_ = -1; }

  // Closes the descriptor held, if any, and takes `fd` in its place.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace harness
