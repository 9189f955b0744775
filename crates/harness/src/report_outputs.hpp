// Where a run's reports go and what they are asked for: the files opened for
// them besides standard output (the --logfile, GoogleTest's --gtest_output
// file), and the report settings read from the command line, from which
// make_reporters (report/reporters.hpp) chooses the reporters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.hpp"
#include "os/output.hpp"
#include "report/reporters.hpp"

namespace harness {

// Opens the log file at `path`, created or emptied, into `log`; false, with the
// error written, when it cannot be opened.
bool open_log_file(const std::string& path, std::optional<Output>& log);

// Opens the file --gtest_output names, making the directories above it, as
// open_log_file() does.
bool open_gtest_output(const std::string& path, std::optional<Output>& file);

// What `options` ask of the reports, with colours, the status line and the
// failures' blocks on standard output (on descriptor `out_fd`) as the options
// and the terminal decide. `program` is the executable as started, which a
// terminal is shown the command to run the failed tests again with.
ReportSettings report_settings(const Options& options, int out_fd, std::string_view program = {});

// Ends a run that cannot start with exit_usage_error: the reporter of
// standard output is told the reason (Reporter::run_aborted), which a TAP
// reader gets as a bail-out, since it would otherwise see a stream without a plan.
int cannot_run(const ReportSettings& settings, Output& out, std::string_view reason);

}  // namespace harness
