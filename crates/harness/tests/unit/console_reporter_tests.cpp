// The pretty report fed events in process: whatever bytes a name, a file name
// or a message holds, none reaches the terminal as a control character.
#include <gtest/gtest.h>

#include "report/format_reporters.hpp"
#include "report_capture.hpp"

namespace harness_tests {
namespace {

// ESC [2J is the terminal sequence that clears the screen, so an unescaped name would act on the
// terminal.
constexpr harness::TestEntry odd_name = harness::make_entry("odd\x1b[2Jname", "x.cpp", 3, nullptr);
// The newline in the message must come out as \n, because an ignored test takes a single line of
// the report.
constexpr harness::TestEntry odd_ignore =
    harness::make_entry("skipped", "x.cpp", 5, nullptr, {.ignored = true, .ignore_message = "needs\x1b[31m\nred"});

TEST(ConsoleReport, EscapesNamesFilesAndMessages) {
  using harness::Outcome;
  const harness::Failure failure{"left\n\x1b[2J\tright\r", "src/\x1b]0;title\x07.cpp", 12};
  // The events hold pointers to the entries and to `failure`, so these must outlive the call to
  // report_text.
  const std::vector<harness::Event> events = {harness::RunStarted{2, std::nullopt}, harness::TestSlow{&odd_name, 0.5},
                                              harness::TestFinished{&odd_name, Outcome::Failed, &failure, {}},
                                              harness::TestFinished{&odd_ignore, Outcome::Ignored, nullptr, {}},
                                              harness::RunFinished{{.failed = 1, .ignored = 1}, {}}};
  const std::string report =
      report_text([](harness::Output& out) { return harness::make_console_reporter(out, false, {}); }, events);
  // In a failure message, newline and tab are kept as layout, while ESC and carriage return are
  // escaped. The tab is a separate ordinary literal because a raw string would not interpret \t.
  EXPECT_EQ(report, R"(
running 2 tests
test odd\u{1b}[2Jname has been running for over 0.5 s
test odd\u{1b}[2Jname ... FAILED
test skipped ... ignored, needs\u{1b}[31m\nred

failures:

---- odd\u{1b}[2Jname ----
src/\u{1b}]0;title\u{7}.cpp:12: left
\u{1b}[2J)"
                    "\t"
                    R"(right\r

failures:
    odd\u{1b}[2Jname

test result: FAILED. 0 passed; 1 failed; 1 ignored; 0 filtered out; finished in 0.00s

)");
}

}  // namespace
}  // namespace harness_tests
