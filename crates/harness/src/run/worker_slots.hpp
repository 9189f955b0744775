// What each worker slot of a run in threads is doing and has done: the one
// record of it that the pool's pace, the watchdog and the handlers of an
// abnormal end (abnormal_end.hpp) read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "run/events.hpp"

namespace harness {

// Per slot, the test it runs now and since when, and how many tests it took
// off the plan with the time they ran. Each slot is written by its own
// thread alone, a few times a test, on a cache line of its own, and read
// without a lock, by any thread and by signal handlers: atomics only.
class WorkerSlots {
 public:
  using Clock = std::chrono::steady_clock;

  // What the slots have taken off the plan so far.
  struct Taken {
    std::uint64_t tests = 0;
    Clock::duration ran{};  // as took() was told
  };

  explicit WorkerSlots(std::size_t slots) : slots_(std::make_unique<Slot[]>(slots)), count_(slots) {}

  void begin(std::size_t slot, const TestEntry& test, Clock::time_point start) noexcept {
    slots_[slot].start.store(start.time_since_epoch().count(), std::memory_order_relaxed);
    slots_[slot].test.store(&test, std::memory_order_release);
  }
  void end(std::size_t slot) noexcept { slots_[slot].test.store(nullptr, std::memory_order_release); }

  // After each test that `slot` took off the plan, run (for `ran`) or not.
  void took(std::size_t slot, Clock::duration ran) noexcept {
    Slot& counts = slots_[slot];
    counts.tests.store(counts.tests.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    counts.ran.store(counts.ran.load(std::memory_order_relaxed) + ran.count(), std::memory_order_relaxed);
  }

  // Calls `visit(UnfinishedTest)` for each test running at `now`. A test
  // that ends meanwhile may be visited with the start of the next one.
  template <class Visit>
  void each_running(Clock::time_point now, Visit visit) const noexcept {
    for (std::size_t slot = 0; slot < count_; ++slot) {
      const TestEntry* test = slots_[slot].test.load(std::memory_order_acquire);
      if (test == nullptr) continue;
      const Clock::time_point start{Clock::duration(slots_[slot].start.load(std::memory_order_relaxed))};
      visit(UnfinishedTest{test, now - start});
    }
  }

  // The tests running now, into `out` (room for one per slot); returns how many.
  std::size_t snapshot(std::span<UnfinishedTest> out, Clock::time_point now) const noexcept {
    std::size_t found = 0;
    each_running(now, [&](const UnfinishedTest& running) {
      if (found < out.size()) out[found++] = running;
    });
    return found;
  }

  Taken taken() const noexcept {
    Taken taken;
    for (std::size_t slot = 0; slot < count_; ++slot) {
      taken.tests += slots_[slot].tests.load(std::memory_order_relaxed);
      taken.ran += Clock::duration(slots_[slot].ran.load(std::memory_order_relaxed));
    }
    return taken;
  }

  std::size_t slots() const noexcept { return count_; }

 private:
  struct alignas(64) Slot {
    std::atomic<const TestEntry*> test{nullptr};
    std::atomic<Clock::rep> start{0};
    std::atomic<std::uint64_t> tests{0};
    std::atomic<Clock::rep> ran{0};
  };
  std::unique_ptr<Slot[]> slots_;
  std::size_t count_;
};

}  // namespace harness
