// The pool of a run in threads: the threads that run tests beside the
// calling one, as many as the tests' pace says are worth starting, and the
// keeper that writes the report out while they run.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include <pthread.h>
#include <sched.h>

namespace harness {

// A run on one thread has none beside the calling one at first: a thread
// costs a run 0.05 to 1 ms from its start to the end of the process, which
// waits for it, on the shared machine of docs/PERFORMANCE.md, whose idle
// CPUs wake slowly; as much as a run of a few quick tests takes in all. It
// writes the report out after every event, a system call each, and starts
// the keeper after this many tests, when the keeper's writing it out every
// flush_interval costs less.
constexpr std::size_t solo_tests = 16;

// When the pool looks at how the run is going, to start as many threads as
// the rest of it is worth. The threads that run tests look at first_look
// and every look_interval after, at the end of a test, which costs them a
// few loads; the keeper looks too, for tests that run long, every
// keeper_look_interval: rarely, as waking it takes a CPU from the run on a
// busy machine.
constexpr auto first_look = std::chrono::microseconds(100);
constexpr auto look_interval = std::chrono::milliseconds(1);
constexpr auto keeper_look_interval = std::chrono::milliseconds(10);

// How often the report is written out while tests run: a line is on its way
// that soon after its event, however long the next event is in coming.
constexpr auto flush_interval = std::chrono::milliseconds(50);

class WorkerPool;

// What a run gives its pool. Valid from the pool's construction until its finish() returns.
class PoolWork {
 public:
  // Runs tests on a thread of `pool` until none is left.
  virtual void work(std::size_t slot, WorkerPool& pool) = 0;
  // Tests are left for a thread that starts now.
  virtual bool has_work() const noexcept = 0;
  // How many threads the rest of the run is worth (Pace).
  virtual std::size_t threads_wanted() = 0;
  // Writes out what the report holds back.
  virtual void flush() = 0;
  // From now on the keeper calls flush() every flush_interval.
  virtual void keeper_started() = 0;

 protected:
  ~PoolWork() = default;
};

struct PoolState;  // what the pool shares with its keeper (worker_pool.cpp)
class ThreadStacks;

// The threads of a run besides the calling one, which runs tests from the
// start: up to `helpers` threads (slots 1 to `helpers`), each of which calls
// `work(slot)`, as many as PoolWork::threads_wanted() says when the pool
// looks, and the keeper, a thread that runs no test. The keeper looks for
// tests that run long, so that a test that runs long or hangs, first or
// not, does not hold up the others; and it calls flush() every
// flush_interval until finish(), so that such a test cannot hold back the
// report either. Until it starts the run writes the report out after every
// event. A pool of helpers starts it at once (start_keeper()); a pool of
// none, where no test can run beside another, after solo_tests tests. The
// thread that looks starts them all. The pool's destructor joins every
// thread it started, the keeper among them, so that none outlives the run.
//
// Why the keeper starts before the first test: only another thread can see
// that the calling thread's test runs long, as a signal handler cannot start
// a thread. What a short run pays for it is then the thread's own start and
// end, as the run's end waits for it, and nothing more: the keeper allocates
// nothing (see keeper_), runs on a stack of the program's own
// (thread_stacks.hpp) and sleeps until its first look. Letting it go instead
// of joining it saves little (the end of the process waits for the kernel to
// end it, which takes the same wake-up of its CPU) and a thread alive at the
// end is "possibly lost" to valgrind. Moving the keeper to the joining
// thread's CPU before the join measured the same as this
// (docs/PERFORMANCE.md).
class WorkerPool {
 public:
  using Clock = std::chrono::steady_clock;

  WorkerPool(std::size_t helpers, PoolWork& work);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Joins every thread the pool started, the keeper among them.
  ~WorkerPool();

  // Starts the keeper, once. When it cannot be started, nothing calls
  // flush() and the run goes on writing out after every event.
  void start_keeper();

  // On a thread that runs tests, after each test, which ended at `now`.
  void after_test(Clock::time_point now) {
    // Until the keeper is started the calling thread alone runs tests.
    if (!keeper_started_.load(std::memory_order_relaxed) && ++solo_ended_ >= solo_tests) start_keeper();
    if (now.time_since_epoch().count() >= next_look_.load(std::memory_order_relaxed)) look(now, false);
  }

  // Called when the calling thread finds no test left: waits for the tests
  // still running on the pool, and for the keeper to let go of the work.
  // Once it returns no thread of the pool uses the work; they are left to
  // end while the run writes its summary, and joined by the destructor.
  void finish();

 private:
  // The keeper's loop; it uses `pool` only while it holds the work (PoolState::holding).
  static void keep(PoolState& state, WorkerPool& pool);

  // Asks the keeper for the threads the run is worth (without a keeper,
  // starts them), unless another thread is looking or, when not
  // `now_anyway`, it is not yet time to look.
  void look(Clock::time_point now, bool now_anyway);

  std::size_t helpers_;
  PoolWork& work_;
  std::unique_ptr<PoolState> state_;  // what the keeper and the threads that run tests share
  std::atomic<Clock::rep> next_look_;
  std::mutex look_mutex_;
  std::atomic<bool> keeper_started_{false};  // or it could not be
  std::size_t solo_ended_ = 0;               // tests ended before the keeper was started
  // Joined by the destructor. Started with pthread_create rather than as a
  // std::thread, whose new thread frees the state it was started with: a
  // thread's first free() makes malloc set up an arena of its own (a 64 MiB
  // reservation, four system calls), which a short run waits for at the join.
  std::optional<pthread_t> keeper_;
  ThreadStacks* keeper_stack_ = nullptr;  // given back at the join
  // Sets `attributes` to start the keeper on another CPU than this thread's; false if it cannot.
  bool keep_off_this_cpu(pthread_attr_t& attributes) noexcept;
  bool keeper_away_ = false;  // started so, and goes back to cpus_ first thing
  cpu_set_t cpus_{};          // those the process may use
};

}  // namespace harness
