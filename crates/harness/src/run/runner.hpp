// How a plan's tests are run, side by side on threads of this process
// (threads/in_process_run.hpp) or each in a child process of its own
// (isolate/isolation.hpp), and the call of one test's body.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "run/events.hpp"
#include "select/plan.hpp"

namespace harness {

struct RunSettings {
  std::uint32_t threads = 1;  // tests (or child processes) at once
  bool fail_fast = false;     // start no test after the first failure
  std::optional<double> timeout_seconds;
  bool no_time = false;           // report every duration as zero
  const RunInfo* info = nullptr;  // passed on in RunStarted
  std::uint32_t retries = 0;      // further tries of a test that failed
  bool flaky_fails = false;       // a test that passed only on a retry fails the run
  bool leaks_fail = false;        // isolated: a test that left processes running fails
  // A test running this long is named as slow, and again at each multiple.
  std::optional<double> slow_seconds{};
  bool slow_threshold_given = false;  // by the user, not the default
  // The reporter is to be flushed every tick_interval while tests run, even
  // when no event comes: a live status line shows the time.
  bool ticks = false;
  // What the tests write to standard output and error is captured and
  // reported with them (--nocapture: not); isolated tests' always is.
  bool capture = true;
};

constexpr auto tick_interval = std::chrono::milliseconds(100);

// Calls one test's body and judges the result against its expected failure;
// nothing when the test passed.
std::optional<Failure> run_test(const TestEntry& test);

}  // namespace harness
