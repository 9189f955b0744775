// The threads of an in-process run besides the calling one: the pool that runs
// tests beside it, as many as the tests' pace says are worth starting, and
// writes the report out while they run; and the watchdog that names tests
// running too long.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "run/run_recorder.hpp"

namespace harness {

// Reports to `recorder`, once each, the tests between begin() and end() on a slot for longer
// than `limit_seconds`. A test in this process cannot be stopped, only named.
class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  Watchdog(std::size_t slots, double limit_seconds, RunRecorder& recorder);

  void begin(std::size_t slot, const TestEntry& test, Clock::time_point start) {
    const std::scoped_lock lock(slots_[slot].mutex);
    slots_[slot].test = &test;
    slots_[slot].start = start;
    slots_[slot].reported = false;
  }

  void end(std::size_t slot) {
    const std::scoped_lock lock(slots_[slot].mutex);
    slots_[slot].test = nullptr;
  }

 private:
  struct Slot {
    std::mutex mutex;  // held by the watchdog while it reports, so a warning never follows the result
    const TestEntry* test = nullptr;
    Clock::time_point start;
    bool reported = false;
  };

  void watch(const std::stop_token& stop);

  std::unique_ptr<Slot[]> slots_;
  std::size_t slot_count_;
  double limit_seconds_;
  Clock::duration limit_;
  RunRecorder& recorder_;
  std::jthread thread_;  // last: starts once the rest is ready, joins first
};

// A run on one thread has none beside the calling one at first: a thread
// costs a run 0.05 to 1 ms from its start to the end of the process, which
// waits for it, on the shared machine of docs/PERFORMANCE.md, whose idle
// CPUs wake slowly; as much as a run of a few quick tests takes in all. It
// writes the report out after every event, a system call each, and starts
// the keeper after this many tests, when the keeper's writing it out every
// flush_interval costs less.
constexpr std::size_t solo_tests = 16;

// When the pool looks at how the run is going, to start as many threads as
// the rest of it is worth. The threads that run tests look at first_look
// and every look_interval after, at the end of a test, which costs them a
// few loads; the keeper looks too, for tests that run long, every
// keeper_look_interval: rarely, as waking it takes a CPU from the run on a
// busy machine.
constexpr auto first_look = std::chrono::microseconds(100);
constexpr auto look_interval = std::chrono::milliseconds(1);
constexpr auto keeper_look_interval = std::chrono::milliseconds(10);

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

// How often the report is written out while tests run: a line is on its way
// that soon after its event, however long the next event is in coming.
constexpr auto flush_interval = std::chrono::milliseconds(50);

// How fast a run's tests go, from what each worker slot counts as it goes:
// the tests it took off the plan and the time their bodies ran. The counts
// are each written by their slot's own thread alone, on a cache line of its
// own, and read when the pool looks. A test counts for work_per_thread at
// most: past that the pace asks for every thread anyway, and a quick test
// that lost its CPU for a while (on a busy machine) does not make the rest
// look slow.
class Pace {
 public:
  using Clock = std::chrono::steady_clock;

  // The tests running now: how many, how long they have run (each counted()),
  // and how many of them have run for long_test or more.
  struct Running {
    std::size_t tests = 0;
    Clock::duration time{};
    std::size_t long_tests = 0;

    void add(Clock::duration ran) noexcept {
      ++tests;
      time += counted(ran);
      if (ran >= long_test) ++long_tests;
    }
  };

  Pace(std::size_t slots, std::size_t max_threads);

  static Clock::duration counted(Clock::duration ran) noexcept {
    return std::clamp<Clock::duration>(ran, Clock::duration::zero(), work_per_thread);
  }

  // After each test that `slot` took off the plan, run (for `ran`) or not.
  void took(std::size_t slot, Clock::duration ran) noexcept {
    Slot& counts = slots_[slot];
    counts.tests.store(counts.tests.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    counts.ran.store(counts.ran.load(std::memory_order_relaxed) + counted(ran).count(), std::memory_order_relaxed);
  }

  // How many threads the rest of the run is worth, from 1 to max_threads,
  // with `left` tests not yet taken and `running` under way: one for each
  // long test, and for the tests left, what they take at the pace so far
  // spread at work_per_thread or more a thread, but no more threads than a
  // test's time over turn_cost.
  std::size_t threads_wanted(std::size_t left, Running running) const noexcept;

 private:
  struct alignas(64) Slot {
    std::atomic<std::uint64_t> tests{0};
    std::atomic<Clock::rep> ran{0};
  };

  std::unique_ptr<Slot[]> slots_;
  std::size_t slot_count_;
  std::size_t max_threads_;
};

class WorkerPool;

// What a run gives its pool. Valid from the pool's construction until its finish() returns.
class PoolWork {
 public:
  // Runs tests on a thread of `pool` until none is left.
  virtual void work(std::size_t slot, WorkerPool& pool) = 0;
  // Tests are left for a thread that starts now.
  virtual bool has_work() const noexcept = 0;
  // How many threads the rest of the run is worth (Pace).
  virtual std::size_t threads_wanted() = 0;
  // Writes out what the report holds back.
  virtual void flush() = 0;
  // From now on the keeper calls flush() every flush_interval.
  virtual void keeper_started() = 0;

 protected:
  ~PoolWork() = default;
};

struct PoolState;  // what the pool shares with its keeper (workers.cpp)

// The threads of a run besides the calling one, which runs tests from the
// start: up to `helpers` threads (slots 1 to `helpers`), each of which calls
// `work(slot)`, as many as PoolWork::threads_wanted() says when the pool
// looks, and the keeper, a thread that runs no test. The keeper looks for
// tests that run long, so that a test that runs long or hangs, first or
// not, does not hold up the others; and it calls flush() every
// flush_interval until finish(), so that such a test cannot hold back the
// report either. Until it starts the run writes the report out after every
// event. A pool of helpers starts it at once (start_keeper()); a pool of
// none, where no test can run beside another, after solo_tests tests. The
// thread that looks starts them all. No thread of the pool is joined:
// finish() waits until none of them uses the work, and the process ends
// them as it ends.
class WorkerPool {
 public:
  using Clock = std::chrono::steady_clock;

  WorkerPool(std::size_t helpers, PoolWork& work);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() { finish(); }

  // Starts the keeper, once. When it cannot be started, nothing calls
  // flush() and the run goes on writing out after every event. When the run
  // ends before the keeper has started any thread, the keeper is left to end
  // by itself: waiting for it to wake only to leave would cost the run's end
  // a CPU's waking up.
  void start_keeper();

  // On a thread that runs tests, after each test, which ended at `now`.
  void after_test(Clock::time_point now) {
    // Until the keeper is started the calling thread alone runs tests.
    if (!keeper_started_.load(std::memory_order_relaxed) && ++solo_ended_ >= solo_tests) start_keeper();
    if (now.time_since_epoch().count() >= next_look_.load(std::memory_order_relaxed)) look(now, false);
  }

  // Called when the calling thread finds no test left: waits for the tests
  // still running on the pool, and for the keeper to let go of the work.
  void finish();

 private:
  // The keeper's loop; it uses `pool` only while it holds the work (PoolState::holding).
  static void keep(const std::shared_ptr<PoolState>& state, WorkerPool& pool);

  // Asks the keeper for the threads the run is worth (without a keeper,
  // starts them), unless another thread is looking or, when not
  // `now_anyway`, it is not yet time to look.
  void look(Clock::time_point now, bool now_anyway);

  std::size_t helpers_;
  PoolWork& work_;
  std::shared_ptr<PoolState> state_;  // shared with the keeper, which may outlive the pool
  std::atomic<Clock::rep> next_look_;
  std::mutex look_mutex_;
  std::atomic<bool> keeper_started_{false};  // or it could not be
  std::size_t solo_ended_ = 0;               // tests ended before the keeper was started
};

}  // namespace harness
