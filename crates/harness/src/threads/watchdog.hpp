// The watchdog of a run in threads: a thread that names the tests running
// past --timeout.
#pragma once

#include <chrono>
#include <stop_token>
#include <thread>

#include "run/worker_slots.hpp"

namespace harness {

// Where the watchdog names a slow test, on the watchdog's thread. It reads
// the slots without a lock, so it may name a test as the test finishes:
// the warning is to be dropped once the result is out (RunRecorder::slow).
class SlowTests {
 public:
  virtual void slow(const TestEntry& test, double limit_seconds) = 0;

 protected:
  ~SlowTests() = default;
};

// Names to `report`, once each, the tests running on `slots` for longer than
// `limit_seconds`: at its first look after a test passes the limit, so that
// it keeps nothing per slot. A test in this process cannot be stopped, only
// named.
class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  Watchdog(const WorkerSlots& slots, double limit_seconds, SlowTests& report);

 private:
  void watch(const std::stop_token& stop);

  const WorkerSlots& slots_;
  double limit_seconds_;
  Clock::duration limit_;
  SlowTests& report_;
  std::jthread thread_;  // last: starts once the rest is ready, joins first
};

}  // namespace harness
