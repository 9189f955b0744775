// Reports in the formats of other test tools, for the clients that read them:
// GoogleTest's console output, XML and JSON files, and TAP 14.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "os/output.hpp"
#include "report/collected_run.hpp"
#include "run/events.hpp"
#include "select/plan.hpp"

namespace harness {

// GoogleTest's --gtest_output=xml:PATH and json:PATH files, written whole when
// the run finishes. A run whose start is the epoch shows no times: its tests'
// timestamps are the epoch too.
std::unique_ptr<Reporter> make_gtest_xml_reporter(Output& out, WallClock clock = system_wall_clock);
std::unique_ptr<Reporter> make_gtest_json_reporter(Output& out, WallClock clock = system_wall_clock);

struct GtestConsoleStyle {
  bool color = false;  // GoogleTest's ANSI colours on the bracketed tags
  bool brief = false;  // --gtest_brief=1: only failures and the summary
};

// GoogleTest's console output.
std::unique_ptr<Reporter> make_gtest_console_reporter(Output& out, GtestConsoleStyle style = {});

// What --gtest_list_tests prints for `tests`: "SUITE." then "  NAME" per test.
//   "dashboard_tests.\n  parses_empty_input\n  rejects_garbage\n"
std::string gtest_test_list(std::string_view suite, std::span<const PlannedTest> tests);

// A TAP 14 stream: the plan first, a test point per test in the order they finish.
// For a harness that reads no later version than `version`, the stream says
// "TAP version 13" (prove's TAP::Parser 3.44 refuses 14), or for 12 and below
// nothing; what follows is the same, since it is valid TAP 13 too.
std::unique_ptr<Reporter> make_tap_reporter(Output& out, std::uint32_t version = 14);

// Ends a TAP stream early: "Bail out! REASON". For a run that cannot go on,
// so that a TAP reader stops waiting for the test points the plan promised.
void write_tap_bail_out(Output& out, std::string_view reason);

}  // namespace harness
