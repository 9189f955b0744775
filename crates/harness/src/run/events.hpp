// The events of a run, in the order a reporter receives them: RunStarted, then
// for each test TestStarted (tests that run), any TestSlow, and TestFinished,
// then RunFinished. Reporters only consume them; the runners decide outcomes.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "harness/registry.hpp"
#include "select/plan.hpp"

namespace harness {

using Duration = std::chrono::nanoseconds;

enum class Outcome : std::uint8_t {
  Passed,
  Failed,
  Ignored,
  NotRun,   // left out after a failure under --fail-fast
  Skipped,  // the body skipped itself at run time (HARNESS_SKIP): neither a pass nor a failure
};

enum class FailureKind : std::uint8_t {
  Failed,       // the body failed: an assertion, an exception, an unmet expected failure
  Crashed,      // the test's process died or exited before the test finished
  TimedOut,     // the test's process ran past the time limit and was killed
  Interrupted,  // the run was interrupted (SIGINT, SIGTERM) while the test ran, and its process stopped
  Skipped,      // no failure: the body skipped itself, and the message is why (Outcome::Skipped)
};

// Why a test failed and where; or, of kind Skipped, why and where it skipped itself.
struct Failure {
  std::string message;
  std::string file;
  std::uint32_t line = 0;
  FailureKind kind = FailureKind::Failed;
};

// A failure placed at the test's own name, for one that no failed check locates.
inline Failure failure_at(const TestEntry& test, std::string message, FailureKind kind = FailureKind::Failed) {
  return {std::move(message), std::string(test.source.file), test.source.start_line, kind};
}

// What a test wrote to standard output and error, captured: by its own
// process under --isolate, else by the run (run/output_capture.hpp). Shared,
// not copied, by the reporters that keep it.
struct CapturedOutput {
  std::string out;
  std::string err;
};

struct Counts {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t filtered_out = 0;
  std::size_t not_run = 0;
  std::size_t skipped = 0;  // skipped by their bodies; neither passed nor failed
  std::size_t flaky = 0;    // among the passed: failed before passing on a retry
};

// What the run was asked for and where it ran, as machine-readable reports record it.
struct RunInfo {
  std::string_view suite;  // the executable's name
  std::string_view hostname;
  std::chrono::system_clock::time_point started;
  const Selection* selection = nullptr;  // the tests asked for; outlives the run
};

struct RunStarted {
  std::size_t test_count;  // the tests the run reports, ignored ones included
  std::optional<std::uint64_t> shuffle_seed;
  const RunInfo* info = nullptr;
  std::span<const PlannedTest> tests{};  // the plan, in its order, which outlives the run; may be left empty
  std::size_t ignored = 0;               // among the test_count, those reported as ignored without running
};

struct TestStarted {
  const TestEntry* test;
};

// A test has been running for longer than `limit_seconds`: past the time
// limit, when it cannot be stopped, or past the slow threshold or a multiple
// of it (`threshold` set), while it goes on.
struct TestSlow {
  const TestEntry* test;
  double limit_seconds;
  std::optional<double> threshold{};  // the slow threshold, when `limit_seconds` is a multiple of it
};

// `multiple` times `seconds`, to the microsecond, so that 3 x 0.1 reads 0.3.
inline double multiple_of(double seconds, std::uint64_t multiple) {
  return std::round(seconds * static_cast<double>(multiple) * 1e6) / 1e6;
}

struct TestFinished {
  const TestEntry* test;
  Outcome outcome;
  const Failure* failure;  // set when outcome is Failed, and when Skipped (the reason, of kind Skipped)
  Duration duration;
  std::shared_ptr<const CapturedOutput> output{};  // set when the test wrote any, captured
  std::uint32_t attempts = 1;                      // tries, retries (--retries) included
  std::span<const Failure> failed_tries{};         // of the tries before the last, each a failure
};

// A test that passed only on a retry.
inline bool is_flaky(const TestFinished& e) { return e.outcome == Outcome::Passed && !e.failed_tries.empty(); }

// The verdict on a run with these counts, which its summary states and its
// exit status follows: no test failed, nor, when flaky tests fail the run
// (--flaky-result fail), passed only on a retry.
inline bool run_passed(const Counts& counts, bool flaky_fails) noexcept {
  return counts.failed == 0 && !(flaky_fails && counts.flaky > 0);
}

struct RunFinished {
  Counts counts;
  Duration duration;
  bool flaky_fails = false;  // the flaky tests fail the run
  // What was captured while several tests ran or none, which no one test can
  // be told to have written; null when nothing was.
  std::shared_ptr<const CapturedOutput> output{};

  bool passed() const noexcept { return run_passed(counts, flaky_fails); }
};

using Event = std::variant<RunStarted, TestStarted, TestSlow, TestFinished, RunFinished>;

// A test that was running when the process ended under the run.
struct UnfinishedTest {
  const TestEntry* test;
  Duration duration;  // so far
};

// The run cut short by the process ending under it (abnormal_end.hpp): a
// reporter gets it instead of RunFinished, perhaps in a signal handler.
struct RunCutShort {
  bool crashed;                               // a fatal signal; else exit() or quick_exit()
  std::string_view cause;                     // "SIGSEGV (Segmentation fault)", "exit() was called"
  std::string_view headline;                  // "test process crashed: SIGSEGV (Segmentation fault)"
  std::string_view message;                   // each running test's failure: HEADLINE " while the test was running"
  std::span<const UnfinishedTest> running;    // failed, as crashed, with `message`
  std::span<const TestEntry* const> not_run;  // not started
  Counts counts;  // the whole run's: the running tests among the failed, the rest among not run
  Duration duration;
};

// Receives a run's events one at a time, never concurrently.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void on_event(const Event& event) = 0;

  // False when the reporter ignores TestStarted, which the runner then does not
  // send: every event is a lock taken by the thread that ran the test.
  virtual bool wants_test_started() const noexcept { return true; }

  // The run cannot finish: the process ends without RunFinished. A format
  // whose reader waits for what the run promised says so and why, as TAP's
  // "Bail out!" does. Never called concurrently with on_event().
  virtual void run_aborted(std::string_view /*reason*/) {}

  // Writes out the text held back so far. The run calls it while no event
  // comes, so that what happened is on its way even if nothing more does.
  // A report written whole at the end holds nothing back.
  virtual void flush() {}

  // Ends the report at once, for a process that is ending under the run: what
  // it holds back, then what `cut` says, then whatever closes the format
  // (a summary, closing tags), all written out before returning. Called at
  // most once, instead of RunFinished, perhaps in a signal handler while
  // another thread is stopped mid-event: it may not allocate or lock, only
  // append to an Output within make_room() and write (Output::put, flush).
  // The default writes out what flush() holds back.
  virtual void report_cut_short(const RunCutShort& /*cut*/) noexcept { flush(); }
};

}  // namespace harness
