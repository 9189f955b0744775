// A run collected from its events, for the reports written whole when it
// finishes: JUnit's and GoogleTest's XML and JSON files. It keeps each test
// with what those reports say of it, in name order, and what the run was
// asked for; a report of a run cut short writes what it holds so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "report/name_order.hpp"
#include "report/outcome_words.hpp"
#include "run/events.hpp"

namespace harness {

// The wall clock the collected run reads for each test's start; tests give a fixed one.
using WallClock = std::chrono::system_clock::time_point (*)();
inline std::chrono::system_clock::time_point system_wall_clock() { return std::chrono::system_clock::now(); }

struct CollectedTest {
  const TestEntry* test;
  Outcome outcome;
  Duration duration;
  Failure failure;                               // when outcome is Failed
  std::vector<Failure> failed_tries;             // of the tries before the last, each a failure
  std::shared_ptr<const CapturedOutput> output;  // when it wrote any; kept, not copied, as the capture budget counts it
  std::chrono::system_clock::time_point started;  // the epoch for a test that did not run, or in a run without times

  std::string_view name() const noexcept { return test->name; }
};

class CollectedRun {
 public:
  explicit CollectedRun(WallClock clock) : clock_(clock) {}

  // Takes in one event; true at RunFinished, when the run is whole.
  bool collect(const Event& event);

  // The executable's name, the host, the start and the selection; a run
  // without times starts at the epoch.
  const RunInfo& info() const noexcept { return info_; }
  std::optional<std::uint64_t> shuffle_seed() const noexcept { return shuffle_seed_; }
  // The tests so far, in name order, and how many of them had each outcome.
  std::span<const CollectedTest> tests() const noexcept { return tests_.in_order(); }
  const ByOutcome<std::size_t>& counts() const noexcept { return counts_; }
  // The ignored tests among them, run or not: GoogleTest's disabled count,
  // which counts its disabled tests under --gtest_also_run_disabled_tests too.
  std::size_t disabled() const noexcept { return disabled_; }
  // The run's, once it has finished.
  Duration duration() const noexcept { return duration_; }
  // What the run captured that is no one test's, once it has finished; may be null.
  const CapturedOutput* output() const noexcept { return output_.get(); }

 private:
  WallClock clock_;
  RunInfo info_;
  std::optional<std::uint64_t> shuffle_seed_;
  NameOrdered<CollectedTest, &CollectedTest::name> tests_;
  ByOutcome<std::size_t> counts_;
  std::size_t disabled_ = 0;
  Duration duration_{};
  std::shared_ptr<const CapturedOutput> output_;
};

}  // namespace harness
