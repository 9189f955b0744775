// Runs a plan's tests in this process, side by side on threads, and reports
// each as it finishes.
#pragma once

#include "run/events.hpp"
#include "run/runner.hpp"
#include "select/plan.hpp"

namespace harness {

// Runs each test of `plan` that is to run exactly once, on up to
// `settings.threads` threads (the calling thread among them), and sends every
// event to `reporter`, one at a time. A test that fails or throws does not stop
// the others, unless `settings.fail_fast`.
Counts run_plan_on_threads(const Plan& plan, const RunSettings& settings, Reporter& reporter);

}  // namespace harness
