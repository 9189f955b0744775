// Runs a plan's tests side by side and reports each as it finishes.
#pragma once

#include <cstdint>

#include "events.hpp"
#include "plan.hpp"

namespace harness {

// Runs each test of `plan` that is to run exactly once, on up to `threads`
// threads (the calling thread among them), and sends every event to
// `reporter`, one at a time. A test that fails or throws does not stop the others.
Counts run_plan(const Plan& plan, std::uint32_t threads, Reporter& reporter);

// Calls one test's body and judges the result against its expected failure;
// nothing when the test passed.
std::optional<Failure> run_test(const TestEntry& test);

}  // namespace harness
