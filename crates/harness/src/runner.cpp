/*
 * Runs a plan on the calling thread and a pool, and judges each test body against its expected
 * failure. The workers share one atomic index into the plan; each takes the next test, runs it
 * with its retries and hands the result to the recorder, which passes events on to the reporter.
 * The pool has to finish before the watchdog is dropped and the closing event is sent.
 */
#include "runner.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>

#include "abnormal_end.hpp"
#include "harness/assert.hpp"
#include "harness/debug_format.hpp"
#include "retries.hpp"
#include "run_recorder.hpp"
#include "test_context.hpp"
#include "workers.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// The body's own failure, with its failed checks first, or nothing when it passed.
std::optional<Failure> call_body(const TestEntry& test) {
  if (test.body == nullptr) return failure_at(test, "test has no body");
  TestContext context;
  try {
    test.body();
    return context.finish(std::nullopt);
  } catch (const AssertionFailure& failure) {
    return context.finish(Failure{failure.message(), std::string(failure.file()), failure.line()});
  } catch (...) {
    return context.finish(failure_at(test, "test threw " + detail::describe_current_exception()));
  }
}

}  // namespace

std::optional<Failure> run_test(const TestEntry& test) {
  std::optional<Failure> failure = call_body(test);
  const ExpectedFailure& expected = test.expected_failure;
  if (!expected.must_fail) return failure;
  if (!failure) return failure_at(test, "test did not fail as expected");
  if (!failure->message.contains(expected.message_contains)) {
    return failure_at(test, "test failed, but not with the expected message\n  message: " +
                                quote(failure->message) + "\n expected substring: " +
                                quote(expected.message_contains));
  }
  return std::nullopt;
}

Counts run_plan(const Plan& plan, const RunSettings& settings, Reporter& reporter) {
  const auto run_start = Clock::now();
  RunRecorder recorder(plan, settings, reporter, Flushing::Flusher);
  // The calling thread works too, so one thread means a pool of none.
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(settings.threads, plan.tests.size()));
  // Stays empty without a timeout or tests, or when its thread cannot be started, hence the checks
  // before each use.
  std::optional<Watchdog> watchdog;
  if (settings.timeout_seconds && !plan.tests.empty()) {
    try {
      watchdog.emplace(workers, *settings.timeout_seconds, recorder);
    } catch (const std::system_error&) {
      // No thread to spare: the run goes on without slow-test warnings.
    }
  }
  std::atomic<std::size_t> next{0};
  RunningTests running(workers);
  const AbnormalEndWatch watch(recorder, running, plan.tests.size());

  const auto work = [&](std::size_t slot) {
    for (;;) {
      // Hands each index to one worker. After the last test the counter runs on past the plan's
      // size, once for each worker that finds nothing left.
      const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= plan.tests.size()) return;
      const PlannedTest& planned = plan.tests[index];
      const TestEntry& test = *planned.test;
      if (!planned.run) {
        recorder.ignored(test);
        continue;
      }
      // Once stopped, workers still walk the rest of the plan, so that each remaining test is
      // reported.
      if (!recorder.may_start()) {
        recorder.not_run(test);
        continue;
      }
      recorder.started(test);
      const auto start = Clock::now();
      running.begin(slot, test, start);
      if (watchdog) watchdog->begin(slot, test, start);
      const TriedTest tried = run_test_with_retries(test, settings.retries);
      // Covers all tries of the test, not just the last.
      const Duration duration = Clock::now() - start;
      if (watchdog) watchdog->end(slot);
      // Finished before it stops running: an end of the process in between
      // takes the finished test as finished, not as crashed or not run.
      recorder.finished(test, tried.failure, duration, nullptr, &tried.tries);
      running.end(slot);
    }
  };
  const auto work_on_pool_thread = [&work](std::size_t slot) {
    const SignalStack stack;
    work(slot);
  };

  // With 8 threads and 3 tests, `workers` is 3 and the pool is asked for 2; an empty plan gives 1
  // and 0.
  DeferredPool pool(
      workers - 1, work_on_pool_thread, [&] { return next.load(std::memory_order_relaxed) < plan.tests.size(); },
      [&recorder] { recorder.flush(); });
  // The recorder was told to expect a flusher; without a started pool it must flush after each
  // event itself.
  if (!pool.started()) recorder.flush_each_event();
  work(0);
  // Pool threads use the locals above by reference, and their results must be counted before the
  // recorder finishes.
  pool.finish();
  watchdog.reset();

  return recorder.finish(Clock::now() - run_start);
}

}  // namespace harness
