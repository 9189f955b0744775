// The watchdog of a run in threads: a thread that names the tests running
// past --timeout.
#pragma once

#include <chrono>
#include <cstddef>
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

}  // namespace harness
