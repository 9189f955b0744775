// A test executable for the threads of an in-process run: tests that pass only
// when all of them run side by side, many short tests of which one fails (for
// --fail-fast on many threads), and tests that sleep past a --timeout.
#include <harness/harness.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

// "prefix00", "prefix01", ...: the names of tests that differ only in their number.
template <std::size_t count, std::size_t prefix_size>
constexpr auto numbered_names(const char (&prefix)[prefix_size]) {
  std::array<std::array<char, prefix_size + 1>, count> names{};  // the prefix and two digits
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c + 1 < prefix_size; ++c) names[i][c] = prefix[c];
    names[i][prefix_size - 1] = static_cast<char>('0' + i / 10);
    names[i][prefix_size] = static_cast<char>('0' + i % 10);
  }
  return names;
}

template <std::size_t count, class Names>
constexpr std::array<harness::TestEntry, count> numbered_tests(const Names& names, harness::TestBody body,
                                                               std::size_t odd_one = count,
                                                               harness::TestBody odd_body = nullptr) {
  std::array<harness::TestEntry, count> tests{};
  for (std::size_t i = 0; i < count; ++i) {
    tests[i] = harness::make_entry(std::string_view(names[i].data(), names[i].size()), __FILE__, __LINE__,
                                   i == odd_one ? odd_body : body);
  }
  return tests;
}

// side_by_side_NN: each waits until all of them have started, for at most 5 s,
// so they pass only when as many threads run them at once.
constexpr std::size_t side_by_side_count = 8;
std::mutex arrival_mutex;
std::condition_variable arrival;
std::size_t arrived = 0;

void waits_for_the_others() {
  std::unique_lock lock(arrival_mutex);
  ++arrived;
  arrival.notify_all();
  if (!arrival.wait_for(lock, std::chrono::seconds(5), [] { return arrived >= side_by_side_count; })) {
    harness::fail("only " + std::to_string(arrived) + " of the side_by_side tests ran at once");
  }
}

constexpr auto side_by_side_names = numbered_names<side_by_side_count>("side_by_side_");
HARNESS_REGISTERED constexpr auto side_by_side_tests = numbered_tests<side_by_side_count>(side_by_side_names,
                                                                                          &waits_for_the_others);

// fail_fast_NN: short tests, long enough for every thread to have one, and
// fail_fast_10, which fails at once.
void passes_after_a_while() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }
void fails_at_once() { harness::fail("the one failure"); }

constexpr auto fail_fast_names = numbered_names<64>("fail_fast_");
HARNESS_REGISTERED constexpr auto fail_fast_tests = numbered_tests<64>(fail_fast_names, &passes_after_a_while, 10,
                                                                       &fails_at_once);

// Past a --timeout of 0.05 s, and one far within it.
HARNESS_TEST(slow_first) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
HARNESS_TEST(slow_second) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
HARNESS_TEST(then_quick) {}

}  // namespace
