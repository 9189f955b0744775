// The threads of an in-process run besides the calling one: the pool that runs
// tests beside it and writes the report out while they run, and the watchdog
// that names tests running too long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "run_recorder.hpp"

namespace harness {

// Reports to `recorder`, once each, the tests between begin() and end() on a slot for longer
// than `limit_seconds`. A test in this process cannot be stopped, only named.
class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  Watchdog(std::size_t slots, double limit_seconds, RunRecorder& recorder);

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

  void watch(const std::stop_token& stop);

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

// How often the report is written out while tests run: a line is on its way
// that soon after its event, however long the next event is in coming.
constexpr auto flush_interval = std::chrono::milliseconds(50);

// The threads of a run besides the calling one, which runs tests from the
// start. One thread waits for pool_start_delay; unless finish() came first, it
// then starts up to `helpers` threads that call `work(slot)`, slots 1 to
// `helpers`, and calls `flush()` every flush_interval until finish(), which
// returns once no thread of the pool is working. It runs no test itself, so
// that a test that hangs cannot hold back the report.
class DeferredPool {
 public:
  // The pool is started while `has_work()` says tests are left (quick tests
  // may all be taken before every helper is up, and more threads would only
  // cost their start-up). When the run ends before the delay, the waiting
  // thread is left to end by itself: waiting for it to wake only to leave
  // would cost a small run as much as the run itself.
  template <class Work, class HasWork, class Flush>
  DeferredPool(std::size_t helpers, Work& work, HasWork has_work, Flush flush) : state_(std::make_shared<State>()) {
    try {
      std::thread([state = state_, helpers, &work, has_work, flush] {
        {
          std::unique_lock lock(state->mutex);
          if (state->changed.wait_for(lock, pool_start_delay, [&] { return state->finished; })) return;
          state->pool_running = true;  // from here on finish() waits, and `work` and `flush` stay valid
        }
        {
          std::vector<std::jthread> pool;
          pool.reserve(helpers);
          for (std::size_t slot = 1; slot <= helpers && has_work(); ++slot) {
            const auto count = [&state](bool more) {
              const std::scoped_lock lock(state->mutex);
              more ? ++state->working : --state->working;
              state->changed.notify_all();
            };
            count(true);
            try {
              pool.emplace_back([&work, count, slot] {
                work(slot);
                count(false);
              });
            } catch (const std::system_error&) {
              count(false);
              break;  // the threads already started carry the run
            }
          }
          std::unique_lock lock(state->mutex);
          while (!state->changed.wait_for(lock, flush_interval,
                                          [&] { return state->finished && state->working == 0; })) {
            lock.unlock();
            flush();
            lock.lock();
          }
        }  // joins the pool
        const std::scoped_lock lock(state->mutex);
        state->pool_running = false;
        state->changed.notify_all();
      }).detach();
      started_ = true;
    } catch (const std::system_error&) {
      // No thread to spare: the calling thread carries the run alone.
    }
  }

  DeferredPool(const DeferredPool&) = delete;
  DeferredPool& operator=(const DeferredPool&) = delete;
  ~DeferredPool() { finish(); }

  // False when no thread could be started: nothing will call `flush()`.
  bool started() const noexcept { return started_; }

  // Called when the calling thread finds no test left: waits for the tests
  // still running on the pool, if it has started.
  void finish();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;      // the calling thread found no test left
    bool pool_running = false;  // the pool has started and not yet ended
    std::size_t working = 0;    // threads of the pool still calling `work`
  };
  std::shared_ptr<State> state_;  // shared with the waiting thread, which may outlive the pool
  bool started_ = false;
};

}  // namespace harness
