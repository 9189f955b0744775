// Fifteen tests that each keep one CPU busy for about 40 ms (busy_work.hpp),
// to show how well the runner spreads independent tests over threads;
// parallel_floor does the same work on plain threads.
#include <harness/harness.hpp>

#include "busy_work.hpp"

namespace {

using bench::busy_work;

// busy_work never gives zero; 1##n keeps 08 and 09 decimal.
#define BUSY_TEST(n) \
  HARNESS_TEST(busy_##n) { HARNESS_ASSERT(busy_work(1##n) != 0); }

BUSY_TEST(01)
BUSY_TEST(02)
BUSY_TEST(03)
BUSY_TEST(04)
BUSY_TEST(05)
BUSY_TEST(06)
BUSY_TEST(07)
BUSY_TEST(08)
BUSY_TEST(09)
BUSY_TEST(10)
BUSY_TEST(11)
BUSY_TEST(12)
BUSY_TEST(13)
BUSY_TEST(14)
BUSY_TEST(15)

}  // namespace

int main(int argc, char** argv) { return harness::test_main(harness::registered_tests(), argc, argv); }
