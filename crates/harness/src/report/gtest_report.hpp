// What GoogleTest's XML and JSON files share: the reporter that collects the
// run (collected_run.hpp) and writes the file whole when it finishes, and
// GoogleTest's way with times and failures.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/output.hpp"
#include "report/collected_run.hpp"
#include "run/events.hpp"

namespace harness {

// GoogleTest measures in whole milliseconds, truncated.
constexpr std::int64_t whole_milliseconds(Duration duration) noexcept {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// "FILE:LINE", the place of a failure as GoogleTest's files give it.
void append_gtest_location(std::string& out, std::string_view file, std::uint32_t line);

// What both files say of a failed test, of one that skipped itself, or of one
// --fail-fast left out: the place first, as GoogleTest puts it, then the
// message, the reason or "not run".
//   "crates/x/tests/sample.cpp:42\nleft != right"
std::string gtest_case_text(const CollectedTest& test);

// Appends the whole file for `run` to `out`.
using GtestFileWriter = void (*)(std::string& out, const CollectedRun& run);

// A reporter that collects the run from its events and, when it finishes,
// writes it to `out` with `write`. `clock` gives each test's start.
std::unique_ptr<Reporter> make_gtest_file_reporter(Output& out, WallClock clock, GtestFileWriter write);

}  // namespace harness
