// A run of a plan on this process's threads: the pool's threads (the calling
// thread among them) take the plan's tests in order, each to its end.
#include "threads/in_process_run.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "run/abnormal_end.hpp"
#include "run/death_process.hpp"
#include "run/output_capture.hpp"
#include "run/retries.hpp"
#include "run/run_recorder.hpp"
#include "run/worker_slots.hpp"
#include "threads/pace.hpp"
#include "threads/watchdog.hpp"
#include "threads/worker_pool.hpp"

namespace harness {

using Clock = std::chrono::steady_clock;

namespace {

// A run of a plan on this process's threads: the tests each thread runs, and
// what the pool and the watchdog ask of the run.
class InProcessRun final : public PoolWork, public SlowTests {
 public:
  InProcessRun(const Plan& plan, const RunSettings& settings, Reporter& reporter)
      : plan_(plan),
        settings_(settings),
        retries_(settings.retries),
        // The calling thread works too, so one thread means a pool of none.
        slot_count_(std::max<std::size_t>(1, std::min<std::size_t>(settings.threads, plan.tests.size()))),
        recorder_(plan, settings, reporter),
        slots_(slot_count_),
        pace_(slots_, slot_count_) {
    // A thread costs a short run more than the run takes: only a run asked
    // for a time limit or ticks has one, or on one thread a slow threshold
    // of its own, where the keeper starts late. Otherwise the keeper, which
    // a run on threads starts at once, looks for slow tests as it writes the
    // report out, every flush_interval.
    const bool watched = settings.timeout_seconds || settings.ticks ||
                         (settings.slow_threshold_given && slot_count_ == 1);
    if (watched && !plan.tests.empty()) {
      try {
        watchdog_.emplace(slots_,
                          WatchedLimits{.timeout_seconds = settings.timeout_seconds,
                                        .slow_seconds = settings.slow_seconds,
                                        .ticks = settings.ticks},
                          *this);
      } catch (const std::system_error&) {
        // No thread to spare: the run goes on without slow-test warnings.
      }
    }
  }

  Counts run(Clock::time_point run_start) {
    if (settings_.capture && !plan_.tests.empty()) capture_.emplace(slot_count_);
    const AbnormalEndWatch watch(recorder_, slots_, plan_.tests.size(), capture_ ? &*capture_ : nullptr);
    // The pool's threads are joined once the summary is out: they end meanwhile.
    WorkerPool pool(slot_count_ - 1, *this);
    if (slot_count_ > 1) pool.start_keeper();
    take_tests(0, pool);
    pool.finish();
    watchdog_.reset();
    std::shared_ptr<const CapturedOutput> output = capture_ ? capture_->finish() : nullptr;
    return recorder_.finish(Clock::now() - run_start, std::move(output));
  }

  void work(std::size_t slot, WorkerPool& pool) override { take_tests(slot, pool); }

  bool has_work() const noexcept override { return next_.load(std::memory_order_relaxed) < plan_.tests.size(); }

  std::size_t threads_wanted() override {
    const std::size_t taken = std::min(next_.load(std::memory_order_relaxed), plan_.tests.size());
    return pace_.threads_wanted(plan_.tests.size() - taken, Clock::now());
  }

  void flush() override {
    if (!watchdog_ && settings_.slow_seconds) keeper_look_.look(slots_, Clock::now(), *this);
    // Also what a long test writes, so that it is kept within the capture's bounds.
    if (capture_) capture_->collect();
    recorder_.flush();
  }
  void keeper_started() override { recorder_.flusher_started(); }

  void slow(const TestEntry& test, double limit_seconds, std::optional<double> threshold) override {
    recorder_.slow(test, limit_seconds, threshold);
  }
  void tick() override { recorder_.flush(); }

 private:
  void take_tests(std::size_t slot, WorkerPool& pool) {
    for (;;) {
      const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
      if (index >= plan_.tests.size()) return;
      const PlannedTest& planned = plan_.tests[index];
      const TestEntry& test = *planned.test;
      if (!planned.run) {
        recorder_.ignored(test);
        pace_.took(slot, {});
        continue;
      }
      if (!recorder_.may_start()) {
        recorder_.not_run(test);
        pace_.took(slot, {});
        continue;
      }
      recorder_.started(test);
      if (capture_) capture_->test_started(slot);
      const auto start = Clock::now();
      slots_.begin(slot, test, start);
      set_test_time_limit(time_limit_ ? std::optional(TestTimeLimit{start + *time_limit_, *settings_.timeout_seconds})
                                      : std::nullopt);
      const TriedTest tried = run_test_with_retries(test, retries_);
      const auto end = Clock::now();
      const Duration duration = end - start;
      std::shared_ptr<const CapturedOutput> output = capture_ ? capture_->test_finished(slot) : nullptr;
      // Finished before it stops running: an end of the process in between
      // takes the finished test as finished, not as crashed or not run.
      recorder_.finished(test, tried.failure, duration, std::move(output), &tried.tries);
      slots_.end(slot);
      rearm_after_test(duration);
      pace_.took(slot, duration);
      pool.after_test(end);
    }
  }

  const Plan& plan_;
  const RunSettings& settings_;
  const std::uint32_t retries_;  // more tries for a test that fails
  // --timeout, which bounds the test's death checks
  const std::optional<Clock::duration> time_limit_ =
      settings_.timeout_seconds ? std::optional(std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(*settings_.timeout_seconds)))
                                : std::nullopt;
  const std::size_t slot_count_;
  RunRecorder recorder_;
  std::atomic<std::size_t> next_{0};  // the next test to take off the plan
  WorkerSlots slots_;
  Pace pace_;
  LimitLook keeper_look_{WatchedLimits{.slow_seconds = settings_.slow_seconds}};  // on the keeper's thread
  std::optional<OutputCapture> capture_;                                          // unless --nocapture
  std::optional<Watchdog> watchdog_;                                              // after what it reads: stops first
};

}  // namespace

Counts run_plan_on_threads(const Plan& plan, const RunSettings& settings, Reporter& reporter) {
  const auto run_start = Clock::now();
  InProcessRun run(plan, settings, reporter);
  return run.run(run_start);
}

}  // namespace harness
