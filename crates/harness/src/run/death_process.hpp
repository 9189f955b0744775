// Where a death check's child process comes from (harness/death.hpp). A run
// on threads sets a launcher: the process the harness made before any thread,
// which copies itself for each check and runs the test again up to it
// (run_death_copy, its side). The test's own process (an isolated copy, or
// the harness executed again for one test) is copied at the check itself.
// With neither, a death check fails: copying a process that runs threads is
// not safe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>

#include "harness/registry.hpp"

namespace harness {

// Starts the copy that runs `test` again up to its death check, with `out`,
// `err` and `channel` as its standard output, standard error and channel;
// returns its pid, a child of this process, or errno. Called from any thread.
using DeathLauncher = std::expected<pid_t, int> (*)(const TestEntry& test, int out, int err, int channel);

// Sets the launcher of this run's death checks; null for none.
void set_death_launcher(DeathLauncher launcher) noexcept;

// The time limit (--timeout) of the test this thread runs: when it is up, and
// the limit in seconds.
struct TestTimeLimit {
  std::chrono::steady_clock::time_point deadline;
  double seconds;
};

// Set by a run on threads before each test, on the thread that runs it; none
// for a run without a limit. Nothing else stops a test there, so a death
// check waits for its child no longer than the limit allows: then it kills
// the child and fails as the test timed out. Without a limit the wait has no end.
void set_test_time_limit(const std::optional<TestTimeLimit>& limit) noexcept;

// This process runs one test and nothing else: a death check copies it.
void mark_one_test_process() noexcept;

// The copy's side: reads from `channel` which death check of `test` is the
// one to run, runs the body up to it, and runs its statement. Returns the
// copy's exit status when the body ends without coming to it.
int run_death_copy(const TestEntry& test, int channel);

}  // namespace harness
