// Fifteen tests that each keep one CPU busy for about 40 ms, to show how well
// the runner spreads independent tests over threads. The work is a fixed
// number of steps of a pseudo-random sequence, and the test checks its result,
// so the compiler can neither drop nor shorten the loop.
#include <harness/harness.hpp>

#include <cstdint>

namespace {

// About 40 ms of one core of the machine the figures were taken on, at -O2;
// each step depends on the last.
constexpr std::uint64_t steps = 21'000'000;

std::uint64_t busy_work(std::uint64_t seed) {
  std::uint64_t x = seed | 1;
  for (std::uint64_t i = 0; i < steps; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  return x;
}

// xorshift never reaches zero from a non-zero state; 1##n keeps 08 and 09 decimal.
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
