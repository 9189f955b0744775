// Which reporters write a run's reports, and where: the one place that
// chooses them, by what the command line asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "os/output.hpp"
#include "report/report_format.hpp"
#include "run/events.hpp"

namespace harness {

// What the reports are asked for, read from the command line once for the
// whole run (report_outputs.hpp).
struct ReportSettings {
  Format format = Format::Pretty;   // on standard output, or in the log file when there is one
  bool log_file = false;            // --logfile: standard output shows the console report
  bool color = false;               // ANSI colours on standard output
  bool show_output = false;         // captured output of passed tests too
  bool report_time = false;         // each test's duration in the console report on standard output
  std::uint32_t tap_version = 14;   // the latest TAP version the reader knows
  bool gtest_console = false;       // GoogleTest's console report in place of the pretty one
  bool gtest_brief = false;         // --gtest_brief=1: only failures and the summary
  bool gtest_print_time = true;     // --gtest_print_time=0: GoogleTest's console without durations
  bool gtest_json = false;          // --gtest_output's file is JSON, else XML
  std::uint32_t repeat = 1;         // repetitions of the run, which GoogleTest's console report announces
  int progress_fd = -1;             // a live status line on the terminal on this descriptor (standard output's)
  bool isolate = false;             // tests run in processes of their own
  bool immediate_failures = false;  // a failed test's block on standard output as it fails
  bool final_failures = true;       // and in the list of failures at the end
  bool terminal = false;            // standard output is a terminal: a person reads the end of the run
  std::string_view program{};       // the executable as started, which the rerun command names
};

// Where the reports go; each file is null when not asked for.
struct ReportOutputs {
  Output& out;              // standard output
  Output* log = nullptr;    // --logfile
  Output* gtest = nullptr;  // --gtest_output, this repetition's
  Output* junit = nullptr;  // the test runner's XML_OUTPUT_FILE
};

// Hands each event to every one of `reporters`, in order.
class ReporterList final : public Reporter {
 public:
  void add(std::unique_ptr<Reporter> reporter) { reporters_.push_back(std::move(reporter)); }
  void on_event(const Event& event) override {
    for (const auto& reporter : reporters_) reporter->on_event(event);
  }
  bool wants_test_started() const noexcept override {
    return std::ranges::any_of(reporters_, [](const auto& reporter) { return reporter->wants_test_started(); });
  }
  void run_aborted(std::string_view reason) override {
    for (const auto& reporter : reporters_) reporter->run_aborted(reason);
  }
  void flush() override {
    for (const auto& reporter : reporters_) reporter->flush();
  }
  void report_cut_short(const RunCutShort& cut) noexcept override {
    for (const auto& reporter : reporters_) reporter->report_cut_short(cut);
  }

 private:
  std::vector<std::unique_ptr<Reporter>> reporters_;
};

// The reporters of the run's repetition `repetition` (from 0). Standard
// output gets the chosen format, or with a log file the console report, and
// the log the format, uncoloured; under GoogleTest's flags its console report
// stands in for the pretty one. GoogleTest's file and the test runner's
// JUnit report get theirs.
ReporterList make_reporters(const ReportSettings& settings, const ReportOutputs& outputs, std::uint32_t repetition = 0);

}  // namespace harness
