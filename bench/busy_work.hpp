// The work of one test of parallel_tests and of one thread of parallel_floor:
// a fixed number of steps of a pseudo-random sequence, each depending on the
// last. Both check the result, so the compiler can neither drop nor shorten
// the loop.
#pragma once

#include <cstdint>

namespace bench {

// About 40 ms of one core of the machine the figures were taken on, at -O2.
inline constexpr std::uint64_t busy_steps = 21'000'000;

// xorshift never reaches zero from a non-zero state: the result is never 0.
inline std::uint64_t busy_work(std::uint64_t seed) {
  std::uint64_t x = seed | 1;
  for (std::uint64_t i = 0; i < busy_steps; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  return x;
}

}  // namespace bench
