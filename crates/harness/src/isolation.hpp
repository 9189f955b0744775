// Running each test in a child process of its own, both sides. The parent
// schedules: it keeps up to the thread count of children running, kills those
// past the time limit, holds back new ones while descriptors or processes run
// short, and judges each test from its child. The child (ChildProcess, the
// executable started again with --run-one NAME --result-fd 3) runs that test
// and writes its result record (result_record.hpp) to descriptor 3. A child
// that dies before writing a whole record, or exits unsuccessfully after it,
// failed as a crash.
#pragma once

#include <span>
#include <string_view>

#include "runner.hpp"

namespace harness {

// Runs the plan's tests in up to `settings.threads` child processes at once,
// capturing each child's standard output and error. `argv0` is the child's argv[0].
Counts run_plan_isolated(const Plan& plan, const RunSettings& settings, const char* argv0,
                         Reporter& reporter);

// The child's side: runs the test named `name` and writes its result to
// `result_fd`. Returns the process's exit status.
int run_one_test(std::span<const TestEntry> tests, std::string_view name, int result_fd);

}  // namespace harness
