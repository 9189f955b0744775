// The run record's members: counting each outcome as it is reported, and
// ending the report of a run cut short.
#include "run/run_recorder.hpp"

#include <algorithm>

#include "run/abnormal_end.hpp"

namespace harness {

RunRecorder::RunRecorder(const Plan& plan, const RunSettings& settings, Reporter& reporter)
    : plan_(plan), settings_(settings), reporter_(reporter), send_started_(reporter.wants_test_started()) {
  counts_.filtered_out = plan.filtered_out;
  // Reserved up front so that recording a result does not reallocate, which cut_short() could
  // otherwise interrupt from a signal handler when it goes on without the lock.
  finished_.reserve(plan.tests.size());
  // The last value counts the planned tests whose `run` is false: for true, false, false it is 2.
  send(RunStarted{plan.tests.size(), plan.shuffle_seed, settings.info, plan.tests,
                  static_cast<std::size_t>(std::ranges::count(plan.tests, false, &PlannedTest::run))});
}

// Rare, so the search through every finished test costs the run nothing.
void RunRecorder::slow(const TestEntry& test, double limit_seconds, std::optional<double> threshold) {
  // Held across the search and the delivery, so that the test's result cannot slip in between
  // them.
  const std::scoped_lock lock(mutex_);
  if (std::ranges::find(finished_, &test) != finished_.end()) return;
  deliver(TestSlow{&test, limit_seconds, threshold});
}

void RunRecorder::ignored(const TestEntry& test) {
  const std::scoped_lock lock(mutex_);
  ++counts_.ignored;
  finished_.push_back(&test);
  deliver(TestFinished{&test, Outcome::Ignored, nullptr, Duration::zero()});
}

void RunRecorder::not_run(const TestEntry& test) {
  const std::scoped_lock lock(mutex_);
  ++counts_.not_run;
  finished_.push_back(&test);
  deliver(TestFinished{&test, Outcome::NotRun, nullptr, Duration::zero()});
}

void RunRecorder::finished(const TestEntry& test, const std::optional<Failure>& failure, Duration duration,
                           std::shared_ptr<const CapturedOutput> output, const Tries* tries) {
  const std::scoped_lock lock(mutex_);
  const Outcome outcome = !failure                                ? Outcome::Passed
                          : failure->kind == FailureKind::Skipped ? Outcome::Skipped
                                                                  : Outcome::Failed;
  ++(outcome == Outcome::Passed ? counts_.passed : outcome == Outcome::Skipped ? counts_.skipped : counts_.failed);
  // Only may_start() reads this, so tests already running on other threads still finish and are
  // reported.
  if (outcome == Outcome::Failed && settings_.fail_fast) stopped_.store(true, std::memory_order_relaxed);
  // Recorded before delivery, so that a run cut short during the event does not list this test
  // again as unfinished.
  finished_.push_back(&test);
  // The event points at the caller's failure, which is why it is delivered before this call
  // returns.
  TestFinished e{&test, outcome, failure ? &*failure : nullptr, shown(duration), std::move(output)};
  if (tries != nullptr) {
    // Two failed tries before the last one make 3 attempts. A flaky test adds to `flaky` on top of
    // the outcome counted above.
    e.attempts = tries->count();
    e.failed_tries = tries->failed;
    if (is_flaky(e)) ++counts_.flaky;
  }
  deliver(e);
}

Counts RunRecorder::finish(Duration run_duration, std::shared_ptr<const CapturedOutput> output) {
  const std::scoped_lock lock(mutex_);
  deliver(RunFinished{counts_, shown(run_duration), settings_.flaky_fails, std::move(output)});
  // From here on cut_short() returns false and leaves the report as it is.
  done_ = true;
  return counts_;
}

bool RunRecorder::cut_short(RunCutShort cut, std::span<UnfinishedTest> running,
                            std::span<const TestEntry*> not_run) noexcept {
  const bool locked = lock_for_handler(mutex_);
  if (done_) {
    if (locked) mutex_.unlock();
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  // Sorted in place by address, which allocates nothing, for the binary searches below; the order
  // of finishing is lost, but no event follows.
  std::ranges::sort(finished_);
  const auto has_finished = [this](const TestEntry* test) { return std::ranges::binary_search(finished_, test); };
  std::size_t still_running = 0;
  // Packs the unfinished tests to the front, in place: of A, B, C with B already finished, C moves
  // to index 1 and two remain. The write index never passes the read one.
  for (const UnfinishedTest& test : running) {
    if (!has_finished(test.test)) running[still_running++] = {test.test, shown(test.duration)};
  }
  running = running.first(still_running);
  // By address for the search in the loop below, then by name for the report.
  std::ranges::sort(running, {}, &UnfinishedTest::test);
  std::size_t left = 0;
  for (const PlannedTest& planned : plan_.tests) {
    // The size check comes first, so that a full `not_run` is never written past its end.
    if (left == not_run.size() || has_finished(planned.test) ||
        std::ranges::binary_search(running, planned.test, {}, &UnfinishedTest::test)) {
      continue;
    }
    not_run[left++] = planned.test;
  }
  // Reported in name order, whichever thread ran each.
  std::ranges::sort(running, {}, [](const UnfinishedTest& test) { return test.test->name; });
  cut.running = running;
  cut.not_run = not_run.first(left);
  cut.counts = counts_;
  // Only the copy in `cut` is changed. With 10 planned, 6 finished and 2 running, 2 are added to
  // failed and 2 to not run.
  cut.counts.failed += running.size();
  cut.counts.not_run += left;
  cut.duration = shown(now - start_);
  reporter_.report_cut_short(cut);
  return true;  // the lock stays taken: nothing may follow the end
}

void RunRecorder::flush() {
  const std::scoped_lock lock(mutex_);
  reporter_.flush();
}

void RunRecorder::flusher_started() {
  // The lock is needed because deliver() reads the flag on whichever thread reports.
  const std::scoped_lock lock(mutex_);
  flush_each_event_ = false;
}

// For callers without the lock; those holding it call deliver() directly, since mutex_ must not be
// locked twice by one thread.
void RunRecorder::send(const Event& event) {
  const std::scoped_lock lock(mutex_);
  deliver(event);
}

void RunRecorder::deliver(const Event& event) {
  reporter_.on_event(event);
  if (flush_each_event_) reporter_.flush();
}

}  // namespace harness
