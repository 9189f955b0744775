// A test executable for the threads of an in-process run: tests that pass only
// when all of them run side by side, many short tests of which one fails (for
// --fail-fast on many threads), tests that sleep past a --timeout, many
// tests too short to run long that note the thread they ran on, a test that
// sleeps long while the run's own threads should sleep too, and one that
// checks it is its process's only thread.
#include <harness/harness.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

// "prefix00", "prefix01", ... (three digits from 100 tests): the names of
// tests that differ only in their number.
template <std::size_t count, std::size_t prefix_size>
constexpr auto numbered_names(const char (&prefix)[prefix_size]) {
  constexpr std::size_t digits = count > 100 ? 3 : 2;
  std::array<std::array<char, prefix_size - 1 + digits>, count> names{};  // the prefix and the digits
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c + 1 < prefix_size; ++c) names[i][c] = prefix[c];
    std::size_t number = i;
    for (std::size_t d = digits; d > 0; --d, number /= 10) {
      names[i][prefix_size - 2 + d] = static_cast<char>('0' + number % 10);
    }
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

// pace_NNN: tests of 20 us, well short of what the pool takes for a test that
// runs long, so that only the pace of the tests finished can give the run
// more threads. Each writes the id of its thread, a line, to the file that
// PACE_THREADS_FILE names, if any.
void notes_its_thread() {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(20)) {
  }
  static const int file = [] {
    const char* path = std::getenv("PACE_THREADS_FILE");
    return path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
  }();
  if (file < 0) return;
  const std::string line = std::to_string(::gettid()) + "\n";
  HARNESS_ASSERT_EQ(::write(file, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

constexpr auto pace_names = numbered_names<1000>("pace_");
HARNESS_REGISTERED constexpr auto pace_tests = numbered_tests<1000>(pace_names, &notes_its_thread);

// A run of this test alone has no thread but the one that runs it: there is
// no other test for it to hold up.
HARNESS_TEST(alone_on_its_thread) {
  std::size_t threads = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    static_cast<void>(task);
    ++threads;
  }
  HARNESS_ASSERT_EQ(threads, 1u);
}

// A run whose test sleeps uses next to no CPU, whatever threads it has.
HARNESS_TEST(quiet_sleep) { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }
HARNESS_TEST(quiet_quick) {}

}  // namespace
