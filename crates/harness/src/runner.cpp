#include "runner.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "harness/assert.hpp"
#include "harness/debug_format.hpp"
#include "run_recorder.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

Failure at_test(const TestEntry& test, std::string message) {
  return {std::move(message), std::string(test.source.file), test.source.start_line};
}

// The body's own failure, or nothing when it returned normally.
std::optional<Failure> call_body(const TestEntry& test) {
  if (test.body == nullptr) return at_test(test, "test has no body");
  try {
    test.body();
    return std::nullopt;
  } catch (const AssertionFailure& failure) {
    return Failure{failure.message(), std::string(failure.file()), failure.line()};
  } catch (...) {
    return at_test(test, "test threw " + detail::describe_current_exception());
  }
}

// Watches the tests running on the pool's threads and reports, once each, those
// running past the time limit. A test in this process cannot be stopped, only named.
class Watchdog {
 public:
  Watchdog(std::size_t slots, double limit_seconds, RunRecorder& recorder)
      : slots_(std::make_unique<Slot[]>(slots)),
        slot_count_(slots),
        limit_seconds_(limit_seconds),
        limit_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit_seconds))),
        recorder_(recorder),
        thread_([this](std::stop_token stop) { watch(stop); }) {}

  void begin(std::size_t slot, const TestEntry& test, Clock::time_point start) {
    const std::scoped_lock lock(slots_[slot].mutex);
    slots_[slot].test = &test;
    slots_[slot].start = start;
    slots_[slot].reported = false;
  }

  void end(std::size_t slot) {
    const std::scoped_lock lock(slots_[slot].mutex);
    slots_[slot].test = nullptr;
  }

 private:
  struct Slot {
    std::mutex mutex;  // held by the watchdog while it reports, so a warning never follows the result
    const TestEntry* test = nullptr;
    Clock::time_point start;
    bool reported = false;
  };

  void watch(const std::stop_token& stop) {
    const auto interval = std::clamp<Clock::duration>(limit_ / 4, std::chrono::milliseconds(1),
                                                      std::chrono::milliseconds(100));
    std::mutex wake_mutex;
    std::condition_variable_any wake;
    std::unique_lock wake_lock(wake_mutex);
    for (;;) {
      wake.wait_for(wake_lock, stop, interval, [] { return false; });
      if (stop.stop_requested()) return;
      const auto now = Clock::now();
      for (std::size_t i = 0; i < slot_count_; ++i) {
        Slot& slot = slots_[i];
        const std::scoped_lock lock(slot.mutex);
        if (slot.test != nullptr && !slot.reported && now - slot.start > limit_) {
          slot.reported = true;
          recorder_.slow(*slot.test, limit_seconds_);
        }
      }
    }
  }

  std::unique_ptr<Slot[]> slots_;
  std::size_t slot_count_;
  double limit_seconds_;
  Clock::duration limit_;
  RunRecorder& recorder_;
  std::jthread thread_;  // last: starts once the rest is ready, joins first
};

// How long a run goes on the calling thread alone before the other threads
// start. A run of a few quick tests is over sooner, and starting threads that
// would find no work left costs more than such a run (see docs/PERFORMANCE.md).
constexpr auto pool_start_delay = std::chrono::milliseconds(1);

// Runs `work(slot)` on `helpers` more threads, slots 1 to `helpers`, once the
// run has lasted pool_start_delay, unless finish() came first. One thread
// waits for that moment, then starts the others while `has_work()` says tests
// are left (quick tests may all be taken before every helper is up, and more
// threads would only cost their start-up), and works too. When the run ends first, the
// waiting thread is left to end by itself: waiting for it to wake only to
// leave would cost a small run as much as the run itself.
class DeferredPool {
 public:
  template <class Work, class HasWork>
  DeferredPool(std::size_t helpers, Work& work, HasWork has_work) : state_(std::make_shared<State>()) {
    if (helpers == 0) return;
    try {
      std::thread([state = state_, helpers, &work, has_work] {
        {
          std::unique_lock lock(state->mutex);
          if (state->changed.wait_for(lock, pool_start_delay, [&] { return state->finished; })) return;
          state->pool_running = true;  // from here on finish() waits, and `work` stays valid
        }
        {
          std::vector<std::jthread> pool;
          pool.reserve(helpers - 1);
          for (std::size_t slot = 2; slot <= helpers && has_work(); ++slot) {
            try {
              pool.emplace_back(work, slot);
            } catch (const std::system_error&) {
              break;  // the threads already started carry the run
            }
          }
          work(std::size_t{1});
        }  // joins the pool
        const std::scoped_lock lock(state->mutex);
        state->pool_running = false;
        state->changed.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the calling thread carries the run alone.
    }
  }

  DeferredPool(const DeferredPool&) = delete;
  DeferredPool& operator=(const DeferredPool&) = delete;
  ~DeferredPool() { finish(); }

  // Called when the calling thread finds no test left: waits for the tests
  // still running on the pool, if it has started.
  void finish() {
    std::unique_lock lock(state_->mutex);
    state_->finished = true;
    state_->changed.notify_all();
    state_->changed.wait(lock, [this] { return !state_->pool_running; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;      // the calling thread found no test left
    bool pool_running = false;  // the pool has started and not yet ended
  };
  std::shared_ptr<State> state_;  // shared with the waiting thread, which may outlive the pool
};

}  // namespace

std::optional<Failure> run_test(const TestEntry& test) {
  std::optional<Failure> failure = call_body(test);
  const ExpectedFailure& expected = test.expected_failure;
  if (!expected.must_fail) return failure;
  if (!failure) return at_test(test, "test did not fail as expected");
  if (!failure->message.contains(expected.message_contains)) {
    return at_test(test, "test failed, but not with the expected message\n  message: " +
                             quote(failure->message) + "\n expected substring: " +
                             quote(expected.message_contains));
  }
  return std::nullopt;
}

Counts run_plan(const Plan& plan, const RunSettings& settings, Reporter& reporter) {
  const auto run_start = Clock::now();
  RunRecorder recorder(plan, settings, reporter);
  // The calling thread works too, so one thread means no thread is started.
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(settings.threads, plan.tests.size()));
  std::optional<Watchdog> watchdog;
  if (settings.timeout_seconds && !plan.tests.empty()) {
    try {
      watchdog.emplace(workers, *settings.timeout_seconds, recorder);
    } catch (const std::system_error&) {
      // No thread to spare: the run goes on without slow-test warnings.
    }
  }
  std::atomic<std::size_t> next{0};

  const auto work = [&](std::size_t slot) {
    for (;;) {
      const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= plan.tests.size()) return;
      const PlannedTest& planned = plan.tests[index];
      const TestEntry& test = *planned.test;
      if (!planned.run) {
        recorder.ignored(test);
        continue;
      }
      if (!recorder.may_start()) {
        recorder.not_run(test);
        continue;
      }
      recorder.started(test);
      const auto start = Clock::now();
      if (watchdog) watchdog->begin(slot, test, start);
      const std::optional<Failure> failure = run_test(test);
      const Duration duration = Clock::now() - start;
      if (watchdog) watchdog->end(slot);
      recorder.finished(test, failure, duration);
    }
  };

  // The calling thread works too, so one thread means no thread is started.
  DeferredPool pool(workers - 1, work,
                    [&] { return next.load(std::memory_order_relaxed) < plan.tests.size(); });
  work(0);
  pool.finish();
  watchdog.reset();

  return recorder.finish(Clock::now() - run_start);
}

}  // namespace harness
