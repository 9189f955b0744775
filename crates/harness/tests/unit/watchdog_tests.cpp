// The watchdog of a run in threads and the run record's side of its
// warnings, in process: each test named once, at the first look after it
// passes the limit, and a warning dropped once its test's result is out.
// end_to_end/threads_tests.cpp sees the same through a whole run's report.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "run/run_recorder.hpp"
#include "run/worker_slots.hpp"
#include "threads/watchdog.hpp"

namespace harness_tests {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr harness::TestEntry early = harness::make_entry("early", "watchdog.cpp", 1, nullptr);
constexpr harness::TestEntry passes = harness::make_entry("passes", "watchdog.cpp", 2, nullptr);
constexpr harness::TestEntry next = harness::make_entry("next", "watchdog.cpp", 3, nullptr);

// The watchdog's warnings, "NAME LIMIT" each, as they come.
class SlowNames final : public harness::SlowTests {
 public:
  void slow(const harness::TestEntry& test, double limit_seconds, std::optional<double> threshold) override {
    const std::scoped_lock lock(mutex_);
    names_.push_back(std::string(test.name) + " " + std::to_string(limit_seconds) +
                     (threshold ? " of " + std::to_string(*threshold) : ""));
    changed_.notify_all();
  }
  void tick() override {}

  // The warnings so far, once there are `count` or 10 s have passed.
  std::vector<std::string> after(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return names_.size() >= count; });
    return names_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
};

// A test already past the limit is named at the first look, one that passes
// it later at the first look after, and the next test on a slot anew; each
// once however many looks follow (one every 5 ms here).
TEST(Watchdog, NamesEachTestOnceAfterItPassesTheLimit) {
  harness::WorkerSlots slots(3);
  SlowNames names;
  slots.begin(0, early, Clock::now() - std::chrono::seconds(1));
  slots.begin(1, passes, Clock::now());
  const harness::Watchdog watchdog(slots, {.timeout_seconds = 0.02}, names);
  const std::string limit = " " + std::to_string(0.02);
  ASSERT_EQ(names.after(2), (std::vector<std::string>{"early" + limit, "passes" + limit}));
  slots.end(1);
  slots.begin(1, next, Clock::now());
  ASSERT_EQ(names.after(3).size(), 3u);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(names.after(3), (std::vector<std::string>{"early" + limit, "passes" + limit, "next" + limit}));
}

// The slow threshold names a test at each multiple it passes, once each,
// whenever the looks come, and with the time limit both; the looks here are
// at given times, the slots' start 0.
TEST(LimitLook, NamesATestAtEachMultipleOfTheThreshold) {
  struct Case {
    const char* what;
    harness::WatchedLimits limits;
    std::vector<int> looks_ms;  // after the test's start
    std::vector<std::string> named;
  };
  const std::string one = std::to_string(1.0);
  const std::string two = std::to_string(2.0);
  const std::string three = std::to_string(3.0);
  const std::string half = std::to_string(0.5);
  const std::vector<Case> cases = {
      {"under the threshold", {.slow_seconds = 1}, {100, 500, 999}, {}},
      {"each multiple once",
       {.slow_seconds = 1},
       {900, 1000, 1200, 1900, 2100, 2200, 3050},
       {"early " + one + " of " + one, "early " + two + " of " + one, "early " + three + " of " + one}},
      {"first look late", {.slow_seconds = 1}, {2500, 2600}, {"early " + two + " of " + one}},
      {"time limit and threshold",
       {.timeout_seconds = 0.5, .slow_seconds = 1},
       {400, 600, 1100},
       {"early " + half, "early " + one + " of " + one}},
  };
  for (const Case& test : cases) {
    harness::WorkerSlots slots(1);
    const auto start = Clock::now();
    slots.begin(0, early, start);
    SlowNames names;
    harness::LimitLook look(test.limits);
    for (const int at : test.looks_ms) look.look(slots, start + milliseconds(at), names);
    EXPECT_EQ(names.after(0), test.named) << test.what;
  }
}

// The events a run record sends, by kind and test name.
class EventNames final : public harness::Reporter {
 public:
  void on_event(const harness::Event& event) override {
    if (const auto* slow = std::get_if<harness::TestSlow>(&event))
      names.push_back("slow " + std::string(slow->test->name));
    if (const auto* done = std::get_if<harness::TestFinished>(&event))
      names.push_back("done " + std::string(done->test->name));
  }
  std::vector<std::string> names;
};

// The watchdog looks without a lock, so a warning may come as its test
// finishes: the record drops it then, and only then.
TEST(RunRecorderSlow, DropsAWarningThatWouldFollowTheResult) {
  harness::Plan plan;
  plan.tests = {{&early, true}, {&passes, true}};
  const harness::RunSettings settings;
  EventNames events;
  harness::RunRecorder recorder(plan, settings, events);
  recorder.slow(early, 1);
  recorder.finished(early, std::nullopt, milliseconds(2));
  recorder.slow(early, 1);
  recorder.slow(passes, 1);
  recorder.finished(passes, std::nullopt, milliseconds(2));
  recorder.slow(passes, 1);
  EXPECT_EQ(events.names, (std::vector<std::string>{"slow early", "done early", "slow passes", "done passes"}));
}

}  // namespace
}  // namespace harness_tests
