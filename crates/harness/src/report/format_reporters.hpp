// The reporter of each report format, for make_reporter to choose from.
#pragma once

#include <memory>

#include "report/reporters.hpp"

namespace harness {

// One line per test, or with `terse` one character per test, then the failures and a summary.
std::unique_ptr<Reporter> make_console_reporter(Output& out, bool terse, const ReportStyle& style);

// One JSON object per line, one line per event.
std::unique_ptr<Reporter> make_json_reporter(Output& out);

// One JUnit XML document, written when the run finishes.
std::unique_ptr<Reporter> make_junit_reporter(Output& out);

}  // namespace harness
