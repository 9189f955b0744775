// The watchdog of a run in threads: a thread that names the tests running
// past --timeout or the slow threshold, and ticks for a live report.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>

#include "run/worker_slots.hpp"

namespace harness {

// Where the watchdog names a slow test, on the watchdog's thread. It reads
// the slots without a lock, so it may name a test as the test finishes:
// the warning is to be dropped once the result is out (RunRecorder::slow).
class SlowTests {
 public:
  // Past `limit_seconds`: the time limit, or a multiple of `threshold`.
  virtual void slow(const TestEntry& test, double limit_seconds, std::optional<double> threshold) = 0;
  // Every tick_interval or so, when the watchdog was asked to tick.
  virtual void tick() = 0;

 protected:
  ~SlowTests() = default;
};

// What the watchdog watches for; at least one is set.
struct WatchedLimits {
  std::optional<double> timeout_seconds{};  // named once
  std::optional<double> slow_seconds{};     // named at each multiple
  bool ticks = false;                       // SlowTests::tick() every tick_interval
};

// Looks at the tests running on `slots` and names to `report` those that
// ran past the time limit, once each, or past a multiple of the slow
// threshold since the look before, so that it keeps nothing per slot. One
// thread looks, every quarter of the shortest limit or more often.
class LimitLook {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LimitLook(const WatchedLimits& limits);

  void look(const WorkerSlots& slots, Clock::time_point now, SlowTests& report);

  // How often to look: a quarter of the shortest limit, at most 0.1 s, at least 1 ms.
  Clock::duration interval() const noexcept;

 private:
  WatchedLimits limits_;
  std::optional<Clock::duration> timeout_;
  std::optional<Clock::duration> slow_;
  std::optional<Clock::time_point> last_;  // the look before
};

// A thread that looks (LimitLook) every interval and ticks. A test in this
// process cannot be stopped, only named.
class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  Watchdog(const WorkerSlots& slots, const WatchedLimits& limits, SlowTests& report);

 private:
  void watch(const std::stop_token& stop);

  const WorkerSlots& slots_;
  bool ticks_;
  LimitLook look_;
  SlowTests& report_;
  std::jthread thread_;  // last: starts once the rest is ready, joins first
};

}  // namespace harness
