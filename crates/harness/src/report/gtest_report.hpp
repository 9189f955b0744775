// A run as GoogleTest's XML and JSON files record it, collected from the
// run's events: the tests in name order, each with its outcome, its time in
// whole milliseconds and its start, and the counts the files give first. The
// reporter of each file collects the run and writes it whole when it finishes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/name_order.hpp"
#include "report/outcome_words.hpp"
#include "report/protocol_reporters.hpp"
#include "run/events.hpp"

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

  std::string_view name() const noexcept { return test->name; }
};

struct GtestRun {
  std::string_view suite;  // the executable's name
  std::chrono::system_clock::time_point started;
  std::int64_t milliseconds = 0;
  std::optional<std::uint64_t> shuffle_seed;
  NameOrdered<GtestCase, &GtestCase::name> cases;
  ByOutcome<std::size_t> counts;  // GoogleTest's disabled tests are the ignored ones, its skipped ones not run
};

// What both files say of a failed case, or of one --fail-fast left out: the
// place first, as GoogleTest puts it, then the message or "not run".
//   "crates/x/tests/sample.cpp:42\nleft != right"
std::string gtest_case_text(const GtestCase& c);

// Appends the whole file for `run` to `out`.
using GtestFileWriter = void (*)(std::string& out, const GtestRun& run);

// A reporter that collects the run from its events and, when it finishes,
// writes it to `out` with `write`. `clock` gives each test's start.
std::unique_ptr<Reporter> make_gtest_file_reporter(Output& out, WallClock clock, GtestFileWriter write);

}  // namespace harness
