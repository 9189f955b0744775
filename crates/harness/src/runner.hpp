// Runs a plan's tests and reports each as it finishes: side by side on threads
// of this process, or each in a child process of its own (isolation.cpp).
#pragma once

#include <cstdint>
#include <optional>

#include "events.hpp"
#include "plan.hpp"

namespace harness {

struct RunSettings {
  std::uint32_t threads = 1;  // tests (or child processes) at once
  bool fail_fast = false;     // start no test after the first failure
  std::optional<double> timeout_seconds;
  bool no_time = false;           // report every duration as zero
  const RunInfo* info = nullptr;  // passed on in RunStarted
  std::uint32_t retries = 0;      // further tries of a test that failed
};

// Runs each test of `plan` that is to run exactly once, on up to
// `settings.threads` threads (the calling thread among them), and sends every
// event to `reporter`, one at a time. A test that fails or throws does not stop
// the others, unless `settings.fail_fast`.
Counts run_plan(const Plan& plan, const RunSettings& settings, Reporter& reporter);

// Calls one test's body and judges the result against its expected failure;
// nothing when the test passed.
std::optional<Failure> run_test(const TestEntry& test);

}  // namespace harness
