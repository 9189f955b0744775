// The pool's keeper allocates and frees nothing on its own thread, from its
// start to its end, looks and flushes included: a thread's first malloc() or
// free() makes glibc set up an arena for it, and a short run waits for that
// when it joins the keeper. Global operator new and delete are replaced here,
// so these tests are an executable of their own.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace harness_tests
