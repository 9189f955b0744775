// What both runners share: counting outcomes, --fail-fast, zeroed durations,
// handing events to the reporter one at a time, and seeing that what the
// reporter holds back is written out: after every event, or when a flusher
// (workers.hpp) calls flush().
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "runner.hpp"

namespace harness {

// Who writes out the text the reporter holds back.
enum class Flushing : std::uint8_t {
  EachEvent,  // the recorder, after every event: for runs whose events are few
  Flusher,    // a thread that calls flush() every so often: for runs of many quick tests
};

class RunRecorder {
 public:
  RunRecorder(const Plan& plan, const RunSettings& settings, Reporter& reporter,
              Flushing flushing = Flushing::EachEvent)
      : settings_(settings),
        reporter_(reporter),
        send_started_(reporter.wants_test_started()),
        flush_each_event_(flushing == Flushing::EachEvent) {
    counts_.filtered_out = plan.filtered_out;
    send(RunStarted{plan.tests.size(), plan.shuffle_seed, settings.info});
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
    report(TestFinished{&test, Outcome::Ignored, nullptr, Duration::zero()});
  }

  void not_run(const TestEntry& test) {
    const std::scoped_lock lock(mutex_);
    ++counts_.not_run;
    report(TestFinished{&test, Outcome::NotRun, nullptr, Duration::zero()});
  }

  void finished(const TestEntry& test, const std::optional<Failure>& failure, Duration duration,
                const CapturedOutput* output = nullptr) {
    const std::scoped_lock lock(mutex_);
    ++(failure ? counts_.failed : counts_.passed);
    if (failure && settings_.fail_fast) stopped_.store(true, std::memory_order_relaxed);
    report(TestFinished{&test, failure ? Outcome::Failed : Outcome::Passed, failure ? &*failure : nullptr,
                        shown(duration), output});
  }

  Counts finish(Duration run_duration) {
    const std::scoped_lock lock(mutex_);
    report(RunFinished{counts_, shown(run_duration)});
    return counts_;
  }

  // Writes out what the reporter holds back; for the flusher.
  void flush() {
    const std::scoped_lock lock(mutex_);
    reporter_.flush();
  }

  // From now on the recorder writes out after every event: the flusher it
  // was promised could not be started.
  void flush_each_event() {
    const std::scoped_lock lock(mutex_);
    flush_each_event_ = true;
    reporter_.flush();
  }

 private:
  void send(const Event& event) {
    const std::scoped_lock lock(mutex_);
    report(event);
  }

  // With mutex_ held.
  void report(const Event& event) {
    reporter_.report(event);
    if (flush_each_event_) reporter_.flush();
  }

  Duration shown(Duration duration) const noexcept { return settings_.no_time ? Duration::zero() : duration; }

  const RunSettings& settings_;
  Reporter& reporter_;
  bool send_started_;
  bool flush_each_event_;
  std::mutex mutex_;  // guards counts_, reporter_ and flush_each_event_
  Counts counts_;
  std::atomic<bool> stopped_{false};
};

}  // namespace harness
