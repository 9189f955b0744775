// Opening a run's report files, and reading its report settings from the command line.
#include "report_outputs.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "harness/main.hpp"
#include "protocol/gtest_protocol.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// Auto is colour on a terminal: NO_COLOR, read with the command line, has
// made it Never already.
bool use_color(ColorMode mode, int fd) {
  switch (mode) {
    case ColorMode::Always: return true;
    case ColorMode::Never: return false;
    case ColorMode::Auto: return ::isatty(fd) == 1;
  }
  return false;
}

// Auto is a status line when standard output is a terminal showing the
// pretty or terse report, unless colours are off (--color never, NO_COLOR):
// the terminal is to get no control sequence then. CI and TERM=dumb, read
// with the command line, have made it Never already.
bool use_progress(const Options& options, bool terminal) {
  const Format shown = options.logfile ? Format::Pretty : options.format;
  if ((shown != Format::Pretty && shown != Format::Terse) || (shown == Format::Pretty && options.gtest.dialect)) {
    return false;
  }
  switch (options.progress) {
    case ProgressMode::Always: return true;
    case ProgressMode::Never: return false;
    case ProgressMode::Auto: return terminal && options.color != ColorMode::Never;
  }
  return false;
}

}  // namespace

bool open_log_file(const std::string& path, std::optional<Output>& log) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "error: cannot open log file '%s': %s\n", shown(path).c_str(), std::strerror(error));
    return false;
  }
  log.emplace(fd, false, true, "log file '" + shown(path) + "'");
  return true;
}

bool open_gtest_output(const std::string& path, std::optional<Output>& file) {
  std::string error;
  if (!create_parent_directories(path, error)) {
    std::fprintf(stderr, "error: cannot create the directories of '%s': %s\n", shown(path).c_str(), error.c_str());
    return false;
  }
  return open_log_file(path, file);
}

ReportSettings report_settings(const Options& options, int out_fd, std::string_view program) {
  const bool terminal = ::isatty(out_fd) == 1;
  const FailureOutput failure_output = options.failure_output.value_or(terminal ? FailureOutput::Both
                                                                                : FailureOutput::Final);
  return {.format = options.format,
          .log_file = options.logfile.has_value(),
          .color = use_color(options.color, out_fd),
          .show_output = options.show_output,
          .report_time = options.report_time,
          .tap_version = options.tap_version,
          .gtest_console = options.gtest.dialect,
          .gtest_brief = options.gtest.brief,
          .gtest_print_time = options.gtest.print_time,
          .gtest_json = options.gtest.output == GtestOutputFormat::Json,
          .repeat = options.run.repeat,
          .progress_fd = use_progress(options, terminal) ? out_fd : -1,
          .isolate = options.run.isolate,
          .immediate_failures = failure_output != FailureOutput::Final,
          .final_failures = failure_output != FailureOutput::Immediate,
          .terminal = terminal,
          .program = program};
}

int cannot_run(const ReportSettings& settings, Output& out, std::string_view reason) {
  make_reporters(settings, {.out = out}).run_aborted(reason);
  return exit_usage_error;
}

}  // namespace harness
