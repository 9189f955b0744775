// Taking the standard descriptors in hand before a run opens anything.
#include "os/standard_streams.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace harness {

bool occupy_standard_descriptors() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    stdout_closed = stdout_closed || fd == STDOUT_FILENO;
    const int null = ::open("/dev/null", O_RDWR);  // the lowest free number: `fd`
    if (null > fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return stdout_closed;
}

int report_descriptor(bool stdout_closed) {
  if (stdout_closed) return -1;
  const int fd = duplicate_high(STDOUT_FILENO);
  return fd >= 0 ? fd : STDOUT_FILENO;
}

Output report_output(int fd) { return {fd, fd >= 0 && ::isatty(fd) == 1, fd > STDOUT_FILENO}; }

}  // namespace harness
