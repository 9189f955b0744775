// What both runners share: counting outcomes, --fail-fast, zeroed durations,
// handing events to the reporter one at a time, and seeing that what the
// reporter holds back is written out: after every event, until a flusher
// (threads/worker_pool.hpp) takes over and calls flush() every so often. It
// also knows which tests have finished, so that a run cut short by the
// process ending (abnormal_end.hpp) can report the rest.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <span>
#include <vector>

#include "run/retries.hpp"
#include "run/runner.hpp"

namespace harness {

class RunRecorder {
 public:
  RunRecorder(const Plan& plan, const RunSettings& settings, Reporter& reporter);

  // False once a test failed under --fail-fast: the caller reports the rest with not_run().
  bool may_start() const noexcept { return !stopped_.load(std::memory_order_relaxed); }

  void started(const TestEntry& test) {
    if (send_started_) send(TestStarted{&test});
  }

  // Dropped once the test has finished: a warning never follows the result.
  void slow(const TestEntry& test, double limit_seconds, std::optional<double> threshold = std::nullopt);
  void ignored(const TestEntry& test);
  void not_run(const TestEntry& test);

  // `tries`, when the test was retried, holds the failures before the last try.
  void finished(const TestEntry& test, const std::optional<Failure>& failure, Duration duration,
                std::shared_ptr<const CapturedOutput> output = nullptr, const Tries* tries = nullptr);

  // `output`: what the run captured that is no one test's.
  Counts finish(Duration run_duration, std::shared_ptr<const CapturedOutput> output = nullptr);

  // Ends the report of a run that the process is ending under, from an exit
  // handler or a signal handler (abnormal_end.cpp), without allocating. Takes
  // the recorder's lock, waiting a little for a thread to leave it and going
  // on without it when none does (a thread stopped mid-event), and keeps it,
  // so that no event follows. Of `running`, the tests that have not finished
  // fail with `cut.message`; the tests neither finished nor running are not
  // run, listed in `not_run`, which has room for the whole plan. False, with
  // nothing written, when the run had already finished.
  bool cut_short(RunCutShort cut, std::span<UnfinishedTest> running, std::span<const TestEntry*> not_run) noexcept;

  // Writes out what the reporter holds back; for the flusher.
  void flush();

  // From now on a flusher calls flush(), and the recorder leaves the
  // reporter's text to it: for runs of many quick tests.
  void flusher_started();

 private:
  void send(const Event& event);

  // With mutex_ held.
  void deliver(const Event& event);

  Duration shown(Duration duration) const noexcept { return settings_.no_time ? Duration::zero() : duration; }

  const Plan& plan_;
  const RunSettings& settings_;
  Reporter& reporter_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool send_started_;
  bool flush_each_event_ = true;
  std::mutex mutex_;  // guards what follows and reporter_
  Counts counts_;
  std::vector<const TestEntry*> finished_;  // every test reported, room for all reserved
  bool done_ = false;                       // RunFinished is sent
  std::atomic<bool> stopped_{false};
};

}  // namespace harness
