// The test running on this thread, as the non-fatal checks see it: where a
// failed check is recorded, and how the recorded failures and the way the body
// ended make the test's one Failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/events.hpp"

namespace harness {

// What a run under a debugger asks of the tests' failures, as GoogleTest's
// --gtest_break_on_failure and --gtest_catch_exceptions=0 ask it. Set once,
// before any test runs; every thread reads it after.
struct DebugSettings {
  bool break_on_failure = false;  // SIGTRAP at each failure, where it happens
  bool catch_exceptions = true;   // false: an exception other than a failed assertion ends the process where thrown
};
void set_debug_settings(const DebugSettings& settings) noexcept;
const DebugSettings& debug_settings() noexcept;

// This thread's running test for as long as it lives. The runner makes one
// around each body; one made while another lives hides it until it ends.
class TestContext {
 public:
  // `test` is the test whose body runs, when it is known; `breaks`: a
  // failure raises SIGTRAP where it happens (break_at_failure).
  explicit TestContext(const TestEntry* test = nullptr, bool breaks = false) noexcept;
  ~TestContext();
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;

  void add(Failure failure) { failures_.push_back(std::move(failure)); }

  // The test's failure: the recorded ones, then `ended` (how the body failed,
  // if it did), in one Failure located at the first, whose message opens it;
  // each later one adds a line "\n<file>:<line>: <message>". Nothing when
  // there is no failure at all.
  std::optional<Failure> finish(std::optional<Failure> ended);

  const TestEntry* test() const noexcept { return test_; }
  // Counts the body's death checks: 1 for its first, 2 for the next.
  std::uint32_t next_death_check() noexcept { return ++death_checks_; }
  // A check was stopped at the test's time limit: the test's failure is of kind TimedOut.
  void time_out() noexcept { timed_out_ = true; }

 private:
  friend void break_at_failure() noexcept;

  std::vector<Failure> failures_;
  TestContext* outer_;
  const TestEntry* test_;
  std::uint32_t death_checks_ = 0;
  bool breaks_;
  bool timed_out_ = false;
};

// This thread's running test; null when it runs none.
TestContext* running_test() noexcept;

// Raises SIGTRAP when this thread's running test breaks at its failures: a
// debugger stops here, at the failure, with the failing check on the stack.
void break_at_failure() noexcept;

// Adds a failed check to this thread's running test. On a thread running no
// test, writes the failure on standard error and aborts.
void record_failure(std::string message, const char* file, std::uint32_t line);

}  // namespace harness
