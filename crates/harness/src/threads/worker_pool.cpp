// The pool's threads: starting them as the run's pace asks, and the keeper's
// loop of flushes and looks.
#include "threads/worker_pool.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace harness {

struct PoolState {
  PoolState(std::size_t most, std::chrono::steady_clock::time_point when) : helpers(most), created(when) {}

  const std::size_t helpers;  // the most threads the pool may start
  const std::chrono::steady_clock::time_point created;
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;             // the calling thread found no test left
  bool holding = false;              // the keeper is using the pool and its work
  std::size_t working = 0;           // threads started that may still use them
  std::size_t given = 0;             // the slots given to threads so far, 1 to `helpers`
  std::size_t wanted = 0;            // the slots the last look asked for
  bool cannot_start = false;         // a thread could not be started: no more are tried
  std::vector<std::thread> threads;  // those started, joined by the pool's destructor
};

namespace {

using Clock = std::chrono::steady_clock;

// The keeper's stack, mapped at the first keeper's start and kept for the
// process's later ones: on a stack of glibc's, a thread's end makes an
// madvise whose flush of the other CPUs' TLBs the join waits for, some 20 us
// of a short run here. As large as glibc's default, which holds the static
// TLS glibc puts on it (large in a sanitized build), with the guard page a
// stack of glibc's has; not in static storage, whose scan by LeakSanitizer
// would fault on the guard. One keeper at a time has it.
std::atomic<bool> keeper_stack_taken{false};

// Where the keeper's stack begins, and its size; nullopt while another has it
// or where it cannot be mapped.
std::optional<std::pair<char*, std::size_t>> take_keeper_stack() noexcept {
  static const auto stack = []() -> std::optional<std::pair<char*, std::size_t>> {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::size_t size = 0;
    pthread_attr_t defaults;
    if (page <= 0 || ::pthread_attr_init(&defaults) != 0) return std::nullopt;
    const bool sized = ::pthread_attr_getstacksize(&defaults, &size) == 0;
    ::pthread_attr_destroy(&defaults);
    const auto guard = static_cast<std::size_t>(page);
    if (!sized || size == 0) return std::nullopt;
    void* mapped = ::mmap(nullptr, guard + size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return std::nullopt;
    char* const bottom = static_cast<char*>(mapped) + guard;
    if (::mprotect(bottom, size, PROT_READ | PROT_WRITE) != 0) return std::nullopt;
    return std::pair{bottom, size};
  }();
  if (!stack || keeper_stack_taken.exchange(true, std::memory_order_acquire)) return std::nullopt;
  return stack;
}

void count_out(PoolState& state) {
  const std::scoped_lock lock(state.mutex);
  --state.working;
  state.changed.notify_all();
}

// Starts threads for the slots the pool wants and has not given yet, while
// tests are left, one after another. A new thread does not start others
// before it works: where the kernel puts a new thread on its creator's CPU,
// one that went on to run a test would keep them waiting for that CPU for a
// time slice (3 ms here). Each is joined by finish(): once counted out it
// touches nothing of the run but its own end.
void start_threads(const std::shared_ptr<PoolState>& state, WorkerPool& pool, PoolWork& work) {
  while (work.has_work()) {
    std::size_t slot = 0;
    {
      const std::scoped_lock lock(state->mutex);
      if (state->given >= state->wanted || state->cannot_start) return;
      slot = ++state->given;
      ++state->working;
    }
    try {
      std::thread thread([state, &pool, &work, slot] {
        work.work(slot, pool);
        count_out(*state);
      });
      // Kept before this thread counts out (it is counted in `working`, or
      // holds the pool, or is the calling thread), so before finish() joins.
      const std::scoped_lock lock(state->mutex);
      state->threads.push_back(std::move(thread));
    } catch (const std::system_error&) {
      const std::scoped_lock lock(state->mutex);
      state->cannot_start = true;  // the threads already started carry the run
      --state->working;
      state->changed.notify_all();
      return;
    }
  }
}

}  // namespace

// The keeper holds the pool (`holding`) only while it looks, flushes or
// starts threads, so that a run that ends before it wakes need not wait. Its
// times count from the pool's start, not its own: on a busy machine a new
// thread can wait milliseconds for a CPU, and then it looks at once.
void WorkerPool::keep(const std::shared_ptr<PoolState>& state, WorkerPool& pool) {
  auto next_look = state->created + first_look;
  bool looked = false;
  auto next_flush = state->created + flush_interval;
  std::unique_lock lock(state->mutex);
  for (;;) {
    const bool may_start = state->given < state->helpers && !state->cannot_start;
    const auto wake = may_start ? std::min(next_look, next_flush) : next_flush;
    const auto over = [&] { return state->finished && state->working == 0; };
    state->changed.wait_until(lock, wake, over);
    if (over()) return;
    state->holding = true;
    lock.unlock();
    const auto now = Clock::now();
    if (now >= next_flush) {
      pool.work_.flush();
      next_flush = now + flush_interval;
    }
    if (may_start && now >= next_look) {
      pool.look(now, true);
      // Once soon after the first look, which can come before the first test has run long_test.
      next_look = now + (looked ? keeper_look_interval : look_interval);
      looked = true;
    }
    lock.lock();
    state->holding = false;
    state->changed.notify_all();
  }
}

WorkerPool::WorkerPool(std::size_t helpers, PoolWork& work)
    : helpers_(helpers),
      work_(work),
      state_(std::make_shared<PoolState>(helpers, Clock::now())),
      next_look_((state_->created + first_look).time_since_epoch().count()) {}

// The keeper's thread allocates nothing and frees nothing of its own (see
// keeper_ in worker_pool.hpp): `this` is all it is given.
void WorkerPool::start_keeper() {
  if (keeper_started_.exchange(true, std::memory_order_relaxed)) return;
  const auto keeper = [](void* pool) -> void* {
    auto& self = *static_cast<WorkerPool*>(pool);
    keep(self.state_, self);
    return nullptr;
  };
  pthread_t thread{};
  int made = EAGAIN;
  if (const auto stack = take_keeper_stack()) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) == 0) {
      if (::pthread_attr_setstack(&attributes, stack->first, stack->second) == 0) {
        made = ::pthread_create(&thread, &attributes, keeper, this);
      }
      ::pthread_attr_destroy(&attributes);
    }
    // Refused, as where a sanitizer wants more of it than glibc does: a stack of glibc's then.
    if (made != 0) keeper_stack_taken.store(false, std::memory_order_release);
    keeper_on_own_stack_ = made == 0;
  }
  if (made != 0) made = ::pthread_create(&thread, nullptr, keeper, this);
  // No thread to spare: the threads that run tests start the others themselves.
  if (made != 0) return;
  keeper_ = thread;
  work_.keeper_started();
}

void WorkerPool::look(Clock::time_point now, bool now_anyway) {
  const std::unique_lock looking(look_mutex_, std::try_to_lock);
  if (!looking) return;
  if (!now_anyway && now.time_since_epoch().count() < next_look_.load(std::memory_order_relaxed)) return;
  next_look_.store((now + look_interval).time_since_epoch().count(), std::memory_order_relaxed);
  std::size_t given = 0;
  {
    const std::scoped_lock lock(state_->mutex);
    given = state_->given;
  }
  if (given >= helpers_) {
    next_look_.store(std::numeric_limits<Clock::rep>::max(), std::memory_order_relaxed);  // none to start
    return;
  }
  const std::size_t wanted = std::min(helpers_, work_.threads_wanted() - 1);
  if (wanted <= given) return;
  {
    const std::scoped_lock lock(state_->mutex);
    state_->wanted = std::max(state_->wanted, wanted);
  }
  // Here and now, not by the keeper: a thread that is asleep, or has just
  // been started, can take milliseconds to get a CPU.
  start_threads(state_, *this, work_);
}

void WorkerPool::finish() {
  std::unique_lock lock(state_->mutex);
  state_->finished = true;
  state_->changed.notify_all();
  state_->changed.wait(lock, [this] { return !state_->holding && state_->working == 0; });
}

// No thread starts another once finish() has returned: the keeper leaves at
// its next wake, and the threads that ran tests have counted out.
WorkerPool::~WorkerPool() {
  finish();
  if (keeper_) ::pthread_join(*keeper_, nullptr);
  if (keeper_on_own_stack_) keeper_stack_taken.store(false, std::memory_order_release);
  for (std::thread& thread : state_->threads) thread.join();
}

}  // namespace harness
