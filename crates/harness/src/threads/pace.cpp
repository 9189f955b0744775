// The pace's reckoning of how many threads the rest of a run is worth.
#include "threads/pace.hpp"

namespace harness {

Pace::Pace(std::size_t slots, std::size_t max_threads)
    : slots_(std::make_unique<Slot[]>(slots)), slot_count_(slots), max_threads_(max_threads) {}

std::size_t Pace::threads_wanted(std::size_t left, Running running) const noexcept {
  std::uint64_t finished = 0;
  Clock::rep busy = running.time.count();
  for (std::size_t i = 0; i < slot_count_; ++i) {
    finished += slots_[i].tests.load(std::memory_order_relaxed);
    busy += slots_[i].ran.load(std::memory_order_relaxed);
  }
  // The first tests of a run pay for its warming up (code and data paged
  // in, caches filled): a few of them do not tell the pace.
  if (left == 0 || (finished < least_sample && running.long_tests == 0)) return 1;
  const double per_test = static_cast<double>(busy) / static_cast<double>(finished + running.tests);
  const auto ticks = [](std::chrono::microseconds time) { return static_cast<double>(Clock::duration(time).count()); };
  const double for_work = 1 + per_test * static_cast<double>(left) / ticks(work_per_thread);
  const double useful = per_test / ticks(turn_cost);
  const double max = static_cast<double>(max_threads_);
  const auto rest = static_cast<std::size_t>(std::clamp(std::min(for_work, useful), 1.0, max));
  return std::min(max_threads_, running.long_tests + rest);
}

}  // namespace harness
