// A test executable whose tests print to, close and redirect the standard
// descriptors, as tests of code that writes to them do. The harness's report
// must neither go where they point nor be lost with them.
#include <harness/harness.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

HARNESS_TEST(prints) {
  std::puts("to stdout");
  std::fflush(stdout);
  std::fputs("to stderr\n", stderr);
}

HARNESS_TEST(closes_stdout) { HARNESS_ASSERT(::close(STDOUT_FILENO) == 0); }

HARNESS_TEST(redirects_stdout) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  HARNESS_ASSERT(null >= 0);
  HARNESS_ASSERT(::dup2(null, STDOUT_FILENO) == STDOUT_FILENO);
  ::close(null);
}

HARNESS_TEST(reopens_stdout) { HARNESS_ASSERT(std::freopen("/dev/null", "w", stdout) != nullptr); }

// Runs after the others in name order, once they have done their damage.
HARNESS_TEST(then_passes) {}

}  // namespace
