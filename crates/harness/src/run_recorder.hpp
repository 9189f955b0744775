// What both runners share: counting outcomes, --fail-fast, zeroed durations,
// and handing events to the reporter one at a time.
#pragma once

#include <atomic>
#include <mutex>

#include "runner.hpp"

namespace harness {

class RunRecorder {
 public:
  RunRecorder(const Plan& plan, const RunSettings& settings, Reporter& reporter)
      : settings_(settings), reporter_(reporter), send_started_(reporter.wants_test_started()) {
    counts_.filtered_out = plan.filtered_out;
    reporter_.report(RunStarted{plan.tests.size(), plan.shuffle_seed, settings.info});
  }

  // False once a test failed under --fail-fast: the caller reports the rest with not_run().
  bool may_start() const noexcept { return !stopped_.load(std::memory_order_relaxed); }

  void started(const TestEntry& test) {
    if (send_started_) send(TestStarted{&test});
  }

  void slow(const TestEntry& test, double limit_seconds) { send(TestSlow{&test, limit_seconds}); }

  void ignored(const TestEntry& test) {
    const std::scoped_lock lock(mutex_);
    ++counts_.ignored;
    reporter_.report(TestFinished{&test, Outcome::Ignored, nullptr, Duration::zero()});
  }

  void not_run(const TestEntry& test) {
    const std::scoped_lock lock(mutex_);
    ++counts_.not_run;
    reporter_.report(TestFinished{&test, Outcome::NotRun, nullptr, Duration::zero()});
  }

  void finished(const TestEntry& test, const std::optional<Failure>& failure, Duration duration,
                std::shared_ptr<const CapturedOutput> output = nullptr) {
    const std::scoped_lock lock(mutex_);
    ++(failure ? counts_.failed : counts_.passed);
    if (failure && settings_.fail_fast) stopped_.store(true, std::memory_order_relaxed);
    reporter_.report(TestFinished{&test, failure ? Outcome::Failed : Outcome::Passed,
                                  failure ? &*failure : nullptr, shown(duration), std::move(output)});
  }

  Counts finish(Duration run_duration) {
    const std::scoped_lock lock(mutex_);
    reporter_.report(RunFinished{counts_, shown(run_duration)});
    return counts_;
  }

 private:
  void send(const Event& event) {
    const std::scoped_lock lock(mutex_);
    reporter_.report(event);
  }

  Duration shown(Duration duration) const noexcept { return settings_.no_time ? Duration::zero() : duration; }

  const RunSettings& settings_;
  Reporter& reporter_;
  bool send_started_;
  std::mutex mutex_;  // guards counts_ and reporter_
  Counts counts_;
  std::atomic<bool> stopped_{false};
};

}  // namespace harness
