// Chooses the reporter for a report format.
#include "report/format_reporters.hpp"
#include "report/protocol_reporters.hpp"

namespace harness {

std::unique_ptr<Reporter> make_reporter(Format format, Output& out, const ReportStyle& style) {
  switch (format) {
    case Format::Pretty: return make_console_reporter(out, false, style);
    case Format::Terse: return make_console_reporter(out, true, style);
    case Format::Json: return make_json_reporter(out);
    case Format::Junit: return make_junit_reporter(out);
    case Format::Tap: return make_tap_reporter(out, style.tap_version);
  }
  return make_console_reporter(out, false, style);
}

}  // namespace harness
