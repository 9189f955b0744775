// The pace's reckoning of how many threads the rest of a run is worth.
#include "threads/pace.hpp"

namespace harness {

std::size_t Pace::threads_wanted(std::size_t left, Clock::time_point now) const noexcept {
  // The time the finished tests ran, and of the tests running now how
  // many, how long they have run (each counted()), and how many of them
  // have run for long_test or more. Such a test has not ended yet, and
  // those that have run that long mostly run on for far longer: it counts
  // for the most, work_per_thread, so that at the first look, a test into
  // its first 100 us, the tests left get a thread each.
  std::size_t running = 0;
  std::size_t long_tests = 0;
  const WorkerSlots::Taken finished = slots_.taken();
  Clock::duration busy = finished.ran;
  slots_.each_running(now, [&](const UnfinishedTest& test) {
    ++running;
    const bool long_running = test.duration >= long_test;
    busy += long_running ? Clock::duration(work_per_thread) : counted(test.duration);
    if (long_running) ++long_tests;
  });
  // The first tests of a run pay for its warming up (code and data paged
  // in, caches filled): a few of them do not tell the pace.
  if (left == 0 || (finished.tests < least_sample && long_tests == 0)) return 1;
  const double per_test = static_cast<double>(busy.count()) / static_cast<double>(finished.tests + running);
  const auto ticks = [](std::chrono::microseconds time) { return static_cast<double>(Clock::duration(time).count()); };
  const double for_work = 1 + per_test * static_cast<double>(left) / ticks(work_per_thread);
  const double useful = per_test / ticks(turn_cost);
  const auto max = static_cast<double>(max_threads_);
  const auto rest = static_cast<std::size_t>(std::clamp(std::min(for_work, useful), 1.0, max));
  return std::min(max_threads_, long_tests + rest);
}

}  // namespace harness
