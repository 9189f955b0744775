// The pace of a run in threads: how fast its tests go, and so how many
// threads the rest of it is worth.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "run/worker_slots.hpp"

namespace harness {

// The least test time, by the pace so far, left for each thread the pool
// starts: a few times what starting one costs.
constexpr auto work_per_thread = std::chrono::microseconds(100);

// What a test's report costs when threads take turns at reporting: the lock
// handed over, and the reporter's data moving between CPUs. Past as many
// threads as keep the reporting busy all the time (a test's time over
// turn_cost), threads only wait for each other: on 15 CPUs, trivial tests
// take longer on all of them than on one, and tests of 2 us as long on two.
constexpr auto turn_cost = std::chrono::microseconds(2);

// A test that has run this long holds its thread: the tests left need
// others, whatever their pace.
constexpr auto long_test = std::chrono::microseconds(50);

// The fewest finished tests whose pace the pool goes by, unless a test runs long.
constexpr std::size_t least_sample = 16;

// How fast a run's tests go, from what its worker slots record as they go:
// the tests each took off the plan and the time their bodies ran, read
// when the pool looks, and the tests running then. A test counts for
// work_per_thread at most: past that the pace asks for every thread anyway,
// and a quick test that lost its CPU for a while (on a busy machine) does
// not make the rest look slow.
class Pace {
 public:
  using Clock = std::chrono::steady_clock;

  Pace(WorkerSlots& slots, std::size_t max_threads) : slots_(slots), max_threads_(max_threads) {}

  static Clock::duration counted(Clock::duration ran) noexcept {
    return std::clamp<Clock::duration>(ran, Clock::duration::zero(), work_per_thread);
  }

  // After each test that `slot` took off the plan, run (for `ran`) or not.
  void took(std::size_t slot, Clock::duration ran) noexcept { slots_.took(slot, counted(ran)); }

  // How many threads the rest of the run is worth at `now`, from 1 to
  // max_threads, with `left` tests not yet taken: one for each test running
  // long, and for the tests left, what they take at the pace so far spread
  // at work_per_thread or more a thread, but no more threads than a test's
  // time over turn_cost.
  std::size_t threads_wanted(std::size_t left, Clock::time_point now) const noexcept;

 private:
  WorkerSlots& slots_;
  std::size_t max_threads_;
};

}  // namespace harness
