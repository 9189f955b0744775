// The pool's threads: starting them as the run's pace asks, and the keeper's
// loop of flushes and looks.
#include "threads/worker_pool.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "run/abnormal_end.hpp"
#include "threads/thread_stacks.hpp"

namespace harness {

// A thread the pool starts to run tests, and what it is given.
struct PoolThread {
  PoolState* state = nullptr;
  WorkerPool* pool = nullptr;
  PoolWork* work = nullptr;
  std::size_t slot = 0;
  std::span<char> signal_stack;  // or empty: SignalStack takes memory of its own
  int starter_cpu = -1;          // the CPU its starter ran on as it started it
  pthread_t thread{};
};

struct PoolState {
  PoolState(std::size_t most, std::chrono::steady_clock::time_point when)
      : helpers(most), created(when), threads(most > 0 ? std::make_unique<PoolThread[]>(most) : nullptr) {}

  const std::size_t helpers;  // the most threads the pool may start
  const std::chrono::steady_clock::time_point created;
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;      // the calling thread found no test left
  bool holding = false;       // the keeper is using the pool and its work
  std::size_t working = 0;    // threads started that may still use them
  std::size_t given = 0;      // the slots given to threads so far, 1 to `helpers`
  std::size_t wanted = 0;     // the slots the last look asked for
  bool cannot_start = false;  // a thread could not be started: no more are tried
  // One per slot, in `given` order; those of `started` were, and are joined by the pool's destructor.
  const std::unique_ptr<PoolThread[]> threads;
  std::size_t started = 0;
  // Taken by the first thread that starts one, which holds the pool's look;
  // given back by the pool's destructor.
  ThreadStacks* stacks = nullptr;
  bool stacks_taken = false;
};

namespace {

using Clock = std::chrono::steady_clock;

void count_out(PoolState& state) {
  const std::scoped_lock lock(state.mutex);
  --state.working;
  state.changed.notify_all();
}

void* run_thread(void* started) {
  const PoolThread& thread = *static_cast<const PoolThread*>(started);
  // The kernel often puts a new thread on its starter's CPU, and runs it
  // there first: the starter, with more threads to start, would wait for a
  // time slice (up to 4 ms here) or for the kernel to move one of them.
  if (::sched_getcpu() == thread.starter_cpu) ::sched_yield();
  {
    const SignalStack stack(thread.signal_stack);
    thread.work->work(thread.slot, *thread.pool);
  }
  count_out(*thread.state);
  return nullptr;
}

enum class Started : std::uint8_t { not_at_all, on_its_stack, on_glibcs };

// Starts `entry(argument)` as `thread`, its attributes set by `set`: on
// `stack` where there is one, or where there is none or pthread_create
// refuses it (as where a sanitizer wants more of it than glibc does) on one
// of glibc's.
template <class Set>
Started start(pthread_t& thread, const ThreadStack* stack, const Set& set, void* (*entry)(void*),
              void* argument) noexcept {
  const auto attempt = [&](const ThreadStack* on) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    bool made = on == nullptr || ::pthread_attr_setstack(&attributes, on->bottom, on->size) == 0;
    if (made) {
      set(attributes);
      made = ::pthread_create(&thread, &attributes, entry, argument) == 0;
    }
    ::pthread_attr_destroy(&attributes);
    return made;
  };
  if (stack != nullptr && attempt(stack)) return Started::on_its_stack;
  return attempt(nullptr) ? Started::on_glibcs : Started::not_at_all;
}

// Starts `thread` on the stack of its slot. Its signal stack is the slot's
// whichever stack it runs on: the pool's destructor joins it before it gives
// the stacks back.
bool start_thread(PoolThread& thread, PoolState& state) noexcept {
  const bool mapped = state.stacks != nullptr && thread.slot <= state.stacks->count();
  const ThreadStack stack = mapped ? (*state.stacks)[thread.slot - 1] : ThreadStack{};
  thread.signal_stack = stack.signal_stack;
  thread.starter_cpu = ::sched_getcpu();
  const auto set = [](pthread_attr_t&) noexcept {};
  return start(thread.thread, mapped ? &stack : nullptr, set, run_thread, &thread) != Started::not_at_all;
}

// Starts threads for the slots the pool wants and has not given yet, while
// tests are left, one after another, on the stacks of thread_stacks.hpp. A
// new thread does not start others before it works: where the kernel puts a
// new thread on its creator's CPU, one that went on to run a test would keep
// them waiting for that CPU for a time slice (3 ms here). Each is joined by
// the pool's destructor: once counted out it touches nothing of the run but
// its own end.
void start_threads(PoolState& state, WorkerPool& pool, PoolWork& work) {
  while (work.has_work()) {
    PoolThread* thread = nullptr;
    {
      const std::scoped_lock lock(state.mutex);
      if (state.given >= state.wanted || state.cannot_start) return;
      thread = &state.threads[state.given];
      thread->slot = ++state.given;
      ++state.working;
    }
    if (!std::exchange(state.stacks_taken, true))
      state.stacks = ThreadStacks::take(ThreadStacks::For::tests, state.helpers);
    thread->state = &state;
    thread->pool = &pool;
    thread->work = &work;
    const bool started = start_thread(*thread, state);
    const std::scoped_lock lock(state.mutex);
    if (started) {
      // Counted before this thread counts out (it is counted in `working`,
      // or holds the pool, or is the calling thread), so before the join.
      ++state.started;
    } else {
      state.cannot_start = true;  // the threads already started carry the run
      --state.working;
      state.changed.notify_all();
      return;
    }
  }
}

}  // namespace

// The keeper holds the pool (`holding`) only while it looks, flushes or
// starts threads, so that a run that ends before it wakes need not wait. Its
// times count from the pool's start, not its own: on a busy machine a new
// thread can wait milliseconds for a CPU, and then it looks at once.
void WorkerPool::keep(PoolState& state, WorkerPool& pool) {
  auto next_look = state.created + first_look;
  bool looked = false;
  auto next_flush = state.created + flush_interval;
  std::unique_lock lock(state.mutex);
  for (;;) {
    const bool may_start = state.given < state.helpers && !state.cannot_start;
    const auto wake = may_start ? std::min(next_look, next_flush) : next_flush;
    const auto over = [&] { return state.finished && state.working == 0; };
    state.changed.wait_until(lock, wake, over);
    if (over()) return;
    state.holding = true;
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
    state.holding = false;
    state.changed.notify_all();
  }
}

WorkerPool::WorkerPool(std::size_t helpers, PoolWork& work)
    : helpers_(helpers),
      work_(work),
      state_(std::make_unique<PoolState>(helpers, Clock::now())),
      next_look_((state_->created + first_look).time_since_epoch().count()) {}

// The keeper's thread allocates nothing and frees nothing of its own (see
// keeper_ in worker_pool.hpp): `this` is all it is given.
void WorkerPool::start_keeper() {
  if (keeper_started_.exchange(true, std::memory_order_relaxed)) return;
  const auto keeper = [](void* pool) -> void* {
    auto& self = *static_cast<WorkerPool*>(pool);
    // Back on every CPU the process may use, as the threads it starts are.
    if (self.keeper_away_) ::sched_setaffinity(0, sizeof self.cpus_, &self.cpus_);
    keep(*self.state_, self);
    return nullptr;
  };
  ThreadStacks* const stacks = ThreadStacks::take(ThreadStacks::For::keeper, 1);
  const ThreadStack stack = stacks != nullptr ? (*stacks)[0] : ThreadStack{};
  const auto set = [this](pthread_attr_t& attributes) noexcept { keeper_away_ = keep_off_this_cpu(attributes); };
  pthread_t thread{};
  const Started started = start(thread, stacks != nullptr ? &stack : nullptr, set, keeper, this);
  if (started == Started::on_its_stack) {
    keeper_stack_ = stacks;
  } else if (stacks != nullptr) {
    stacks->give_back();
  }
  // No thread to spare: the threads that run tests start the others themselves.
  if (started == Started::not_at_all) return;
  keeper_ = thread;
  work_.keeper_started();
}

// The kernel often puts a new thread on its creator's CPU: the keeper would
// wait there, behind the test this thread goes on to run, for a time slice
// (up to 4 ms here) or for the kernel to move it. Yielding to it instead
// costs a short run the keeper's waking on another CPU at the end.
bool WorkerPool::keep_off_this_cpu(pthread_attr_t& attributes) noexcept {
  const int here = ::sched_getcpu();
  if (here < 0 || ::sched_getaffinity(0, sizeof cpus_, &cpus_) != 0) return false;
  if (!CPU_ISSET(here, &cpus_) || CPU_COUNT(&cpus_) < 2) return false;
  cpu_set_t elsewhere = cpus_;
  CPU_CLR(here, &elsewhere);
  return ::pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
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
  start_threads(*state_, *this, work_);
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
  if (keeper_stack_ != nullptr) keeper_stack_->give_back();
  for (std::size_t i = 0; i < state_->started; ++i) ::pthread_join(state_->threads[i].thread, nullptr);
  if (state_->stacks != nullptr) state_->stacks->give_back();
}

}  // namespace harness
