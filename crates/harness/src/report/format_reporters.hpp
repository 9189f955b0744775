// The reporter of each report format, ours and other tools', for
// make_reporters (reporters.hpp) to choose from and for the tests of each.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "os/output.hpp"
#include "report/collected_run.hpp"
#include "run/events.hpp"

namespace harness {

struct ConsoleStyle {
  bool color = false;               // ANSI colours
  bool show_output = false;         // captured output of passed tests too
  bool report_time = false;         // each test's duration
  int progress_fd = -1;             // the terminal a live status line is kept on (progress_line.hpp); -1: none
  bool isolate = false;             // tests run in processes of their own: the status line counts the timed out
  bool immediate_failures = false;  // a failed test's block as it fails
  bool final_failures = true;       // the failed tests' blocks in the list of failures
  // For a person at a terminal: after the summary, the slowest tests of a
  // long run and the command that runs the failed tests again.
  bool end_of_run = false;
  std::string_view program{};  // the executable as it was started, for that command
};

// One line per test, or with `terse` one character per test, then the failures and a summary.
std::unique_ptr<Reporter> make_console_reporter(Output& out, bool terse, const ConsoleStyle& style);

// One JSON object per line, one line per event.
std::unique_ptr<Reporter> make_json_reporter(Output& out);

// One JUnit XML document, written when the run finishes.
std::unique_ptr<Reporter> make_junit_reporter(Output& out);

// The formats of other test tools, for the clients that read them.

// GoogleTest's --gtest_output=xml:PATH and json:PATH files, written whole when
// the run finishes. A run whose start is the epoch shows no times: its tests'
// timestamps are the epoch too.
std::unique_ptr<Reporter> make_gtest_xml_reporter(Output& out, WallClock clock = system_wall_clock);
std::unique_ptr<Reporter> make_gtest_json_reporter(Output& out, WallClock clock = system_wall_clock);

struct GtestConsoleStyle {
  bool color = false;            // GoogleTest's ANSI colours on the bracketed tags
  bool brief = false;            // --gtest_brief=1: only failures and the summary
  bool print_time = true;        // --gtest_print_time=0: no durations, nor the suite's closing line
  std::uint32_t repetition = 0;  // of a repeated run, from 1, which it announces; 0 for a run not repeated
};

// GoogleTest's console output.
std::unique_ptr<Reporter> make_gtest_console_reporter(Output& out, GtestConsoleStyle style = {});

// A TAP 14 stream: the plan first, a test point per test in the order they finish.
// For a harness that reads no later version than `version`, the stream says
// "TAP version 13" (prove's TAP::Parser 3.44 refuses 14), or for 12 and below
// nothing; what follows is the same, since it is valid TAP 13 too. A run that
// cannot go on (Reporter::run_aborted) ends it early with "Bail out! REASON",
// so that the reader stops waiting for the test points the plan promised.
std::unique_ptr<Reporter> make_tap_reporter(Output& out, std::uint32_t version = 14);

}  // namespace harness
