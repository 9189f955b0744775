// Choosing the reporters of a run.
#include "report/reporters.hpp"

#include "report/format_reporters.hpp"

namespace harness {
namespace {

// Only the two console formats use `console`, and only Tap uses `tap_version`; Pretty and Terse
// share one reporter, told apart by its second argument.
std::unique_ptr<Reporter> format_reporter(Format format, Output& out, const ConsoleStyle& console,
                                          std::uint32_t tap_version) {
  switch (format) {
    case Format::Pretty: return make_console_reporter(out, false, console);
    case Format::Terse: return make_console_reporter(out, true, console);
    case Format::Json: return make_json_reporter(out);
    case Format::Junit: return make_junit_reporter(out);
    case Format::Tap: return make_tap_reporter(out, tap_version);
  }
  // Reached only if `format` holds a value outside the enumerators; the function must still return
  // a reporter, so it falls back to the Pretty one.
  return make_console_reporter(out, false, console);
}

}  // namespace

ReporterList make_reporters(const ReportSettings& settings, const ReportOutputs& outputs, std::uint32_t repetition) {
  ReporterList reporters;
  // With a log file the chosen format moves to the log: for Json, `shown` is Pretty here and the
  // log's reporter below gets Json.
  const Format shown = settings.log_file ? Format::Pretty : settings.format;
  if (shown == Format::Pretty && settings.gtest_console) {
    // `repetition` counts from 0 and the style from 1: with `repeat` 3 the first run passes 1,
    // while a single run passes 0.
    reporters.add(make_gtest_console_reporter(outputs.out, {.color = settings.color,
                                                            .brief = settings.gtest_brief,
                                                            .print_time = settings.gtest_print_time,
                                                            .repetition = settings.repeat > 1 ? repetition + 1 : 0}));
  } else {
    reporters.add(format_reporter(shown, outputs.out,
                                  {.color = settings.color,
                                   .show_output = settings.show_output,
                                   .report_time = settings.report_time,
                                   .progress_fd = settings.progress_fd,
                                   .isolate = settings.isolate,
                                   .immediate_failures = settings.immediate_failures,
                                   .final_failures = settings.final_failures,
                                   .end_of_run = settings.terminal,
                                   .program = settings.program},
                                  settings.tap_version));
  }
  // The output pointer decides here, not `settings.log_file`. Only `show_output` is carried over,
  // so the colour, progress and other settings meant for standard output stay at their defaults in
  // the log.
  if (outputs.log) {
    reporters.add(
        format_reporter(settings.format, *outputs.log, {.show_output = settings.show_output}, settings.tap_version));
  }
  if (outputs.gtest) {
    reporters.add(settings.gtest_json ? make_gtest_json_reporter(*outputs.gtest)
                                      : make_gtest_xml_reporter(*outputs.gtest));
  }
  // Added whatever the format is, since it has an output of its own.
  if (outputs.junit) reporters.add(make_junit_reporter(*outputs.junit));
  return reporters;
}

}  // namespace harness
