// The threads of an in-process run besides the calling one: the pool that runs
// tests beside it and the watchdog that names tests running too long.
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

// Runs `work(slot)` on up to `helpers` more threads, slots 1 to `helpers`, once the run has
// lasted pool_start_delay, unless finish() came first; finish() returns once none is working.
class DeferredPool {
 public:
  // One thread waits for the delay, then starts the others while `has_work()`
  // says tests are left (quick tests may all be taken before every helper is
  // up, and more threads would only cost their start-up), and works too. When
  // the run ends first, the waiting thread is left to end by itself: waiting
  // for it to wake only to leave would cost a small run as much as the run itself.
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
  void finish();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;      // the calling thread found no test left
    bool pool_running = false;  // the pool has started and not yet ended
  };
  std::shared_ptr<State> state_;  // shared with the waiting thread, which may outlive the pool
};

}  // namespace harness
