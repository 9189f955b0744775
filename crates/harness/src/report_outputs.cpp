// Opening a run's report files and assembling the reporters that write them.
#include "report_outputs.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "harness/test_main.hpp"
#include "protocol/gtest_protocol.hpp"
#include "report/protocol_reporters.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

bool use_color(ColorMode mode, int fd) {
  switch (mode) {
    case ColorMode::Always: return true;
    case ColorMode::Never: return false;
    case ColorMode::Auto: {
      const char* no_color = std::getenv("NO_COLOR");
      return ::isatty(fd) == 1 && (no_color == nullptr || *no_color == '\0');
    }
  }
  return false;
}

// A TAP stream on standard output, whose reader is told why it ends early.
bool tap_on_stdout(const Options& options) { return options.format == Format::Tap && !options.logfile; }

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

ReporterList make_reporters(const Options& options, Output& out, int out_fd, const ReportFiles& files) {
  const ReportStyle style{.color = use_color(options.color, out_fd),
                          .show_output = options.show_output,
                          .report_time = options.report_time,
                          .tap_version = options.tap_version};
  const auto console = [&options](Format format, Output& to, const ReportStyle& with) {
    if (format == Format::Pretty && options.gtest.dialect) {
      return make_gtest_console_reporter(to, {.color = with.color, .brief = options.gtest.brief});
    }
    return make_reporter(format, to, with);
  };
  ReporterList reporters;
  if (files.log) {
    reporters.add(console(Format::Pretty, out, style));
    reporters.add(make_reporter(options.format, *files.log,
                                {.show_output = options.show_output, .tap_version = options.tap_version}));
  } else {
    reporters.add(console(options.format, out, style));
  }
  if (files.gtest) {
    reporters.add(options.gtest.output == GtestOutputFormat::Xml ? make_gtest_xml_reporter(*files.gtest)
                                                                 : make_gtest_json_reporter(*files.gtest));
  }
  if (files.junit) reporters.add(make_reporter(Format::Junit, *files.junit, {.show_output = options.show_output}));
  return reporters;
}

int cannot_run(const Options& options, Output& out, std::string_view reason) {
  if (tap_on_stdout(options)) write_tap_bail_out(out, reason);
  return exit_usage_error;
}

}  // namespace harness
