// A test executable whose runs in threads are cut short by a test that calls
// exit() or crashes after other tests were already reported: an ignored one,
// and ones --fail-fast left out. It replaces operator new, so that a test can
// have any allocation from then on reported and the process ended: the end of
// a cut-short report must not allocate, since it may run in a signal handler.
// cut_short_tests runs it, each time with the tests of one scenario, whose
// names sort in the order the scenario needs.
#include <harness/harness.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// Set by a test just before it ends the process: an allocation after it is
// one made while the report was being ended.
std::atomic<bool> allocation_forbidden{false};

[[noreturn]] void allocated_while_ending() {
  static constexpr char line[] = "cut_short_fixture: memory was allocated while the run was being cut short\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
  ::_exit(97);
}

void* allocate(std::size_t size) {
  if (allocation_forbidden.load()) allocated_while_ending();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

// A store to a page that may not be touched.
void segfault() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  HARNESS_ASSERT(page != MAP_FAILED);
  *static_cast<volatile int*>(page) = 1;
}

// An ignored test is reported before the test that ends the process, and the
// last is never reached.
HARNESS_TEST(ignored_1, {.ignored = true}) {}
HARNESS_TEST(ignored_2_calls_exit) { std::exit(0); }
HARNESS_TEST(ignored_3_not_reached) {}

// On two threads: left_out_1 waits for left_out_2 to fail, by which time the
// other thread reports left_out_3 and left_out_4 as left out by --fail-fast,
// then ends the process.
std::atomic<bool> left_out_2_failed{false};
HARNESS_TEST(left_out_1_exits_later) {
  while (!left_out_2_failed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::exit(0);
}
HARNESS_TEST(left_out_2_fails) {
  left_out_2_failed.store(true);
  HARNESS_ASSERT(1 + 1 == 3);
}
HARNESS_TEST(left_out_3) {}
HARNESS_TEST(left_out_4) {}

// On one thread, so that nothing else of the run allocates: any allocation
// after these start to end the process is the cut-short report's.
HARNESS_TEST(no_allocation_calls_exit) {
  allocation_forbidden.store(true);
  std::exit(0);
}
HARNESS_TEST(no_allocation_segfaults) {
  allocation_forbidden.store(true);
  segfault();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (allocation_forbidden.load()) allocated_while_ending();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// The tests end the process while others still run, on purpose: under
// ThreadSanitizer, whose _exit() would report those threads as leaked and
// exit with its own status instead of the one asked for.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
