// A test executable whose tests print to, close and redirect the standard
// descriptors, as tests of code that writes to them do. The harness's report
// must neither go where they point nor be lost with them, nor hold what they
// print anywhere but with the test that printed it.
#include <harness/harness.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

namespace {

// Each way a test writes to standard output and error, in this order.
void write_each_way() {
  std::printf("printf\n");
  std::fflush(stdout);
  std::cout << "cout" << std::endl;
  HARNESS_ASSERT(::write(STDOUT_FILENO, "write\n", 6) == 6);
  HARNESS_ASSERT(std::system("echo child") == 0);
  std::fputs("fputs\n", stderr);
  std::cerr << "cerr\n";
}

HARNESS_TEST(writes_each_way_and_fails) {
  write_each_way();
  HARNESS_ASSERT(1 > 2);
}

HARNESS_TEST(writes_each_way_and_passes) { write_each_way(); }

// Past what a stream keeps of a test's output, by 1000 bytes.
HARNESS_TEST(writes_past_the_limit) {
  const std::string block(1024 * 1024, 'x');
  for (int i = 0; i < 8; ++i) std::fwrite(block.data(), 1, block.size(), stdout);
  std::fwrite(block.data(), 1, 1000, stdout);
}

// together_a and together_b each write with the C++ streams, then, once both
// run, with printf, and wait for each other again before they end: run side
// by side, the streams' text is each one's, the printf's the run's.
std::mutex meeting_mutex;
std::condition_variable meeting;
int arrivals = 0;

void meet(int times) {
  std::unique_lock lock(meeting_mutex);
  ++arrivals;
  meeting.notify_all();
  if (!meeting.wait_for(lock, std::chrono::seconds(5), [&] { return arrivals >= 2 * times; })) {
    harness::fail("together_a and together_b did not run side by side");
  }
}

void together(const char* name) {
  std::cout << name << " cout\n";
  std::cerr << name << " cerr\n";
  meet(1);
  std::printf("%s printf\n", name);
  std::fflush(stdout);
  meet(2);
}

HARNESS_TEST(together_a) { together("a"); }
HARNESS_TEST(together_b) { together("b"); }

HARNESS_TEST(writes_then_exits) {
  std::printf("before exit\n");
  std::exit(0);
}

HARNESS_TEST(writes_then_aborts) {
  std::printf("before abort\n");
  std::fflush(stdout);
  std::abort();
}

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

// Writes more than a page, so that what is read of standard output ends past the first.
HARNESS_TEST(page_written_first) { std::printf("%8192s\n", "a page"); }

// Opens standard output again by its path, truncating what the path names,
// as a program that takes an output file's name does when given /dev/stdout.
HARNESS_TEST(stdout_opened_by_its_path) {
  std::FILE* out = std::fopen("/dev/stdout", "w");
  if (out == nullptr) return;
  std::fputs("by its path\n", out);
  std::fclose(out);
}

HARNESS_TEST(reopens_stdout) { HARNESS_ASSERT(std::freopen("/dev/null", "w", stdout) != nullptr); }

// Seventy quiet tests, more than a run looks at its files by system calls
// (os/standard_capture.hpp), then some that write, seen in views of the files.
#define QUIET_TEST(n) \
  HARNESS_TEST(late_##n) {}
// clang-format off
#define QUIET_TENS(n) \
  QUIET_TEST(n##0) QUIET_TEST(n##1) QUIET_TEST(n##2) QUIET_TEST(n##3) QUIET_TEST(n##4) \
  QUIET_TEST(n##5) QUIET_TEST(n##6) QUIET_TEST(n##7) QUIET_TEST(n##8) QUIET_TEST(n##9)
// clang-format on
QUIET_TENS(0)
QUIET_TENS(1)
QUIET_TENS(2)
QUIET_TENS(3)
QUIET_TENS(4)
QUIET_TENS(5)
QUIET_TENS(6)

HARNESS_TEST(late_70_prints) {
  std::puts("late");
  std::fflush(stdout);
}
QUIET_TEST(71)
HARNESS_TEST(late_72_opens_stdout_by_its_path) {
  if (std::FILE* out = std::fopen("/dev/stdout", "w")) std::fclose(out);
}
HARNESS_TEST(late_73_prints_to_stderr) { std::fputs("late\n", stderr); }
QUIET_TEST(74)

// Runs after the others in name order, once they have done their damage.
HARNESS_TEST(then_passes) {}

}  // namespace
