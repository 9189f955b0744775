// A run as GoogleTest's XML and JSON files record it, collected from the
// run's events: the tests in name order, each with its outcome, its time in
// whole milliseconds and its start, and the counts the files give first.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events.hpp"
#include "protocol_reporters.hpp"

namespace harness {

// GoogleTest measures in whole milliseconds, truncated.
constexpr std::int64_t whole_milliseconds(Duration duration) noexcept {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// "FILE:LINE", the place of a failure as GoogleTest's files give it.
void append_gtest_location(std::string& out, std::string_view file, std::uint32_t line);

// A run's test. GoogleTest calls ignored tests disabled: reported, never run.
// Tests left out by --fail-fast are skipped, as GoogleTest's own --gtest_fail_fast skips them.
struct GtestCase {
  const TestEntry* test;
  Outcome outcome;
  Failure failure;  // when outcome is Failed
  std::int64_t milliseconds;
  std::chrono::system_clock::time_point started;  // the epoch for a test that did not run
};

struct GtestRun {
  std::string_view suite;  // the executable's name
  std::chrono::system_clock::time_point started;
  std::int64_t milliseconds = 0;
  std::optional<std::uint64_t> shuffle_seed;
  std::vector<GtestCase> cases;  // in name order
  std::size_t failed = 0;
  std::size_t disabled = 0;  // ignored
  std::size_t skipped = 0;   // not run
};

class GtestRunCollector {
 public:
  explicit GtestRunCollector(WallClock clock) : clock_(clock) {}

  // Takes in one event; at RunFinished returns the whole run, otherwise null.
  const GtestRun* collect(const Event& event);

 private:
  WallClock clock_;
  GtestRun run_;
};

}  // namespace harness
