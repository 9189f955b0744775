// Where a run's reports go and which reporters write them: standard output,
// the --logfile, GoogleTest's --gtest_output file and the test runner's JUnit
// report, each in the format the command line chose for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"
#include "os/output.hpp"
#include "report/reporters.hpp"

namespace harness {

// The files a run reports to besides standard output; null when not asked for.
struct ReportFiles {
  Output* log = nullptr;    // --logfile
  Output* gtest = nullptr;  // --gtest_output, this repetition's
  Output* junit = nullptr;  // the test runner's XML_OUTPUT_FILE
};

// Opens the log file at `path`, created or emptied, into `log`; false, with the
// error written, when it cannot be opened.
bool open_log_file(const std::string& path, std::optional<Output>& log);

// Opens the file --gtest_output names, making the directories above it, as
// open_log_file() does.
bool open_gtest_output(const std::string& path, std::optional<Output>& file);

// The chosen format on standard output (`out`, on descriptor `out_fd`); with
// a log file, the pretty report on standard output and the chosen format,
// uncoloured, in the log. GoogleTest's flags show GoogleTest's console report
// in place of the pretty one, --gtest_output adds GoogleTest's file and the
// test runner's file gets JUnit.
ReporterList make_reporters(const Options& options, Output& out, int out_fd, const ReportFiles& files);

// Ends a run that cannot start with exit_usage_error: the TAP reader of
// standard output gets the reason too, as a bail-out, since it would
// otherwise see a stream without a plan.
int cannot_run(const Options& options, Output& out, std::string_view reason);

}  // namespace harness
