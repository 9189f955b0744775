// A test executable whose tests end their process in every way a test can:
// a segfault, abort, std::terminate, exit() from the body, a hang, and tests
// that print. The report tests run it with --isolate.
#include <harness/harness.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sys/mman.h>
#include <thread>

namespace {

HARNESS_TEST(crash_segfault) {
  std::puts("before the segfault");
  // A page that may not be touched: a real fault, not undefined behaviour the
  // compiler or a sanitizer could see coming.
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  HARNESS_ASSERT(page != MAP_FAILED);
  *static_cast<volatile int*>(page) = 1;
}

HARNESS_TEST(crash_abort) {
  std::fputs("before the abort\n", stderr);
  std::abort();
}

HARNESS_TEST(crash_terminate) { std::terminate(); }

HARNESS_TEST(crash_exit) {
  std::printf("before the exit");  // no newline: must not be lost either
  std::exit(3);
}

HARNESS_TEST(crash_exit_zero) { std::exit(0); }

HARNESS_TEST(hang) {
  std::puts("hanging");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

HARNESS_TEST(prints_and_passes) {
  std::cout << "to stdout\n";
  std::cerr << "to stderr\n";
}

HARNESS_TEST(prints_and_fails) {
  std::cout << "context <for> the \"failure\" & more\n";
  HARNESS_ASSERT_EQ(1 + 1, 3);
}

// Bytes XML 1.0 cannot hold: a NUL, other C0 controls, U+FFFE, U+FFFF,
// ill-formed UTF-8 and a stray surrogate encoding.
constexpr char hostile[] = "nul\0 bel\a esc\x1b ffe\xEF\xBF\xBE fff\xEF\xBF\xBF bad\xC3( \xFF sur\xED\xA0\x80 ]]> end";

HARNESS_TEST(hostile_bytes) {
  const std::string_view text(hostile, sizeof hostile - 1);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  harness::fail(std::string(text));
}

HARNESS_TEST(passes) {}

HARNESS_TEST(ignored_one, {.ignored = true, .ignore_message = "not <today> & \"never\""}) {}

}  // namespace
