// The floor of parallel_tests' wall time on this machine: the same fifteen
// pieces of busy_work, each on a std::thread that main starts, all at once,
// with no runner. The wall time of this program is what the scheduler allows
// fifteen threads doing that work; parallel_tests' is judged against it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "busy_work.hpp"

int main() {
  constexpr std::size_t count = 15;
  std::array<std::uint64_t, count> results{};
  std::array<std::thread, count> threads;
  for (std::size_t i = 0; i < count; ++i) {
    // The seeds of parallel_tests' busy_01 to busy_15.
    threads[i] = std::thread([&results, i] { results[i] = bench::busy_work(101 + i); });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < count; ++i) {
    if (results[i] == 0) {
      std::fprintf(stderr, "busy_work(%zu) gave 0\n", 101 + i);
      return 1;
    }
  }
  return 0;
}
