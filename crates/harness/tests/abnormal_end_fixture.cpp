// A test executable whose tests end or stall the process under a run in
// threads: exit(), quick_exit() and _exit() from a test or a thread it
// started, a segfault, an abort, tests that hang, and a failure too long for
// one write. abnormal_end_tests runs it, each time with the tests of one
// scenario, whose names sort in the order the scenario needs.
#include <harness/harness.hpp>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

[[noreturn]] void hang() {
  for (;;) std::this_thread::sleep_for(1s);
}

// Long enough for every other test of the scenario to have started, or finished.
void let_the_others_start() { std::this_thread::sleep_for(300ms); }

// A real fault, which neither the compiler nor a sanitizer sees coming: a
// store to a page that may not be touched.
void segfault() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  HARNESS_ASSERT(page != MAP_FAILED);
  *static_cast<volatile int*>(page) = 1;
}

// Ending the process: a test that passes and one that fails first, the test
// that ends it, then one the run never reaches.
HARNESS_TEST(exit_1_passes) {}
HARNESS_TEST(exit_2_fails) { HARNESS_ASSERT(1 + 1 == 3); }
HARNESS_TEST(exit_3_calls_exit) { std::exit(0); }
HARNESS_TEST(exit_3_calls_quick_exit) { std::quick_exit(0); }
HARNESS_TEST(exit_3_thread_calls_exit) {
  std::thread([] { std::exit(0); }).detach();
  hang();
}
HARNESS_TEST(exit_3_calls_underscore_exit) { ::_exit(0); }
HARNESS_TEST(exit_4_not_reached) {}

// Crashing with three threads: one passes and one fails, two hang, one
// crashes once they run, and the last finds no thread free.
HARNESS_TEST(crash_1_passes) {}
HARNESS_TEST(crash_2_fails) { HARNESS_ASSERT(1 + 1 == 3); }
HARNESS_TEST(crash_3_hangs) { hang(); }
HARNESS_TEST(crash_4_hangs) { hang(); }
HARNESS_TEST(crash_5_segfaults) {
  let_the_others_start();
  segfault();
}
HARNESS_TEST(crash_5_aborts) {
  let_the_others_start();
  std::abort();
}
HARNESS_TEST(crash_6_not_reached) {}

// Stalling: two tests finish, the third never does.
HARNESS_TEST(stall_1_passes) {}
HARNESS_TEST(stall_2_fails) { HARNESS_ASSERT(1 + 1 == 3); }
HARNESS_TEST(stall_3_hangs) { hang(); }

// Stalling after more quick tests than a run on one thread writes out one by
// one: by then its report is written out by a thread of its own.
constexpr harness::TableCase<int> quick_cases[] = {{"01", 1},  {"02", 2},  {"03", 3},  {"04", 4},  {"05", 5},
                                                   {"06", 6},  {"07", 7},  {"08", 8},  {"09", 9},  {"10", 10},
                                                   {"11", 11}, {"12", 12}, {"13", 13}, {"14", 14}, {"15", 15},
                                                   {"16", 16}, {"17", 17}, {"18", 18}, {"19", 19}, {"20", 20}};
HARNESS_TEST_TABLE(late_hang_1_quick, quick_cases) { HARNESS_ASSERT(param > 0); }
HARNESS_TEST(late_hang_2_fails) { HARNESS_ASSERT(1 + 1 == 3); }
HARNESS_TEST(late_hang_3_hangs) { hang(); }

// A report far larger than a pipe holds.
HARNESS_TEST(long_1_passes) {}
HARNESS_TEST(long_2_fails_at_length) { harness::fail(std::string(300 * 1024, 'x')); }

}  // namespace

// The tests end the process while others still run, on purpose: under
// ThreadSanitizer, whose _exit() would report those threads as leaked and
// exit with its own status instead of the one asked for.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
