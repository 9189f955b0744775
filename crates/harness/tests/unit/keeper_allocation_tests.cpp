// The pool's keeper allocates and frees nothing on its own thread, from its
// start to its end, looks and flushes included, and the threads it starts
// nothing before their work: a thread's first malloc() or free() makes glibc
// set up an arena for it, which a short run waits for when it joins the
// keeper, and fourteen threads starting at once block each other on. Global operator new and delete are replaced here,
// so these tests are an executable of their own.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

#include "threads/worker_pool.hpp"

namespace {

constinit thread_local bool on_the_tests_thread = false;
std::atomic<bool> counting{false};
std::atomic<std::size_t> elsewhere{0};  // calls on other threads while counting

void count() noexcept {
  if (counting.load(std::memory_order_relaxed) && !on_the_tests_thread) elsewhere.fetch_add(1);
}

}  // namespace

void* operator new(std::size_t size) {
  count();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  count();
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  count();
  std::free(memory);
}

namespace harness_tests {
namespace {

// A run with no test left to start a thread for, whose calls allocate
// nothing; it says when the keeper has both looked and flushed.
class IdleWork final : public harness::PoolWork {
 public:
  void work(std::size_t, harness::WorkerPool&) override {}
  bool has_work() const noexcept override { return false; }
  std::size_t threads_wanted() override {
    note(looked_);
    return 1;
  }
  void flush() override { note(flushed_); }
  void keeper_started() override {}

  // At most 10 s; false if the keeper did not do both.
  bool wait_until_looked_and_flushed() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return looked_ && flushed_; });
  }

 private:
  void note(bool& done) {
    const std::scoped_lock lock(mutex_);
    done = true;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool looked_ = false;
  bool flushed_ = false;
};

TEST(Keeper, AllocatesNothingOnItsThread) {
  on_the_tests_thread = true;
  IdleWork work;
  counting = true;
  {
    harness::WorkerPool pool(1, work);  // one helper, so that the keeper looks
    pool.start_keeper();
    EXPECT_TRUE(work.wait_until_looked_and_flushed());
  }  // the keeper is joined: its whole life was counted
  counting = false;
  EXPECT_EQ(elsewhere.load(), 0u);
}

// Tests left until the test says stop; the pace asks for every helper. Each
// thread the pool starts notes its slot, allocating nothing on its own.
class StartingWork final : public harness::PoolWork {
 public:
  explicit StartingWork(std::size_t helpers) : helpers_(helpers) {}

  void work(std::size_t slot, harness::WorkerPool&) override {
    const std::scoped_lock lock(mutex_);
    slots_.at(slot - 1) = true;
    changed_.notify_all();
  }
  bool has_work() const noexcept override { return !stopped_.load(); }
  std::size_t threads_wanted() override { return helpers_ + 1; }
  void flush() override {}
  void keeper_started() override {}

  // At most 10 s; false if some helper never worked.
  bool wait_until_every_helper_worked() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] {
      for (std::size_t i = 0; i < helpers_; ++i) {
        if (!slots_.at(i)) return false;
      }
      return true;
    });
  }
  void stop() { stopped_ = true; }

 private:
  const std::size_t helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<bool, 3> slots_{};  // those that worked
  std::atomic<bool> stopped_{false};
};

TEST(PoolThreads, StartWithoutAllocating) {
  on_the_tests_thread = true;
  StartingWork work(3);
  elsewhere = 0;
  counting = true;
  {
    harness::WorkerPool pool(3, work);
    pool.start_keeper();
    EXPECT_TRUE(work.wait_until_every_helper_worked());
    work.stop();
  }  // every thread is joined
  counting = false;
  EXPECT_EQ(elsewhere.load(), 0u);
}

}  // namespace
}  // namespace harness_tests
