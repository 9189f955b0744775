// The worker pool of a run in threads, in process: finish() returns only once
// no thread of the pool uses the run's work, the keeper's flushes and looks
// included. end_to_end/threads_tests.cpp sees the pool's pace through a whole
// run.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "threads/worker_pool.hpp"

namespace harness_tests {
namespace {

// Where the keeper is held up: in its first flush, or in its first look at
// the pace.
enum class HeldIn : unsigned char { Flush, Look };

// A run with tests left and none to take, whose keeper is held up the first
// time it flushes or looks, until the test says finish() has returned or a
// while has passed, long enough that a finish() that did not wait for it
// returns first.
class HeldUpWork final : public harness::PoolWork {
 public:
  explicit HeldUpWork(HeldIn where) : where_(where) {}

  void work(std::size_t, harness::WorkerPool&) override {}
  bool has_work() const noexcept override { return true; }
  std::size_t threads_wanted() override {
    if (where_ == HeldIn::Look) hold();
    return 1;  // no thread to start
  }
  void flush() override {
    if (where_ == HeldIn::Flush) hold();
  }
  void keeper_started() override {}

  // Waits until the keeper is held up, at most 10 s; false if it never was.
  bool wait_until_held() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
  }

  // The keeper has let go, as seen when finish() returned.
  bool let_go_when_finish_returned() {
    std::unique_lock lock(mutex_);
    const bool let_go = let_go_;
    finish_returned_ = true;
    changed_.notify_all();
    // Whatever finish() did, the keeper uses nothing of this test once it has let go.
    changed_.wait(lock, [this] { return let_go_; });
    return let_go;
  }

 private:
  void hold() {
    std::unique_lock lock(mutex_);
    if (held_) return;  // the first time only
    held_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(200), [this] { return finish_returned_; });
    let_go_ = true;
    changed_.notify_all();
  }

  const HeldIn where_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool let_go_ = false;
  bool finish_returned_ = false;
};

struct HeldUpCase {
  const char* name;
  HeldIn where;
  std::size_t helpers;  // the keeper looks only when it may start a thread
};

class WorkerPoolFinish : public testing::TestWithParam<HeldUpCase> {};

TEST_P(WorkerPoolFinish, WaitsForTheKeeperToLetGoOfTheWork) {
  HeldUpWork work(GetParam().where);
  harness::WorkerPool pool(GetParam().helpers, work);
  pool.start_keeper();
  ASSERT_TRUE(work.wait_until_held());
  pool.finish();
  EXPECT_TRUE(work.let_go_when_finish_returned());
}

INSTANTIATE_TEST_SUITE_P(HeldUp, WorkerPoolFinish,
                         testing::Values(HeldUpCase{"in_a_flush", HeldIn::Flush, 0},
                                         HeldUpCase{"in_a_look", HeldIn::Look, 1}),
                         [](const testing::TestParamInfo<HeldUpCase>& held_up) { return held_up.param.name; });

}  // namespace
}  // namespace harness_tests
