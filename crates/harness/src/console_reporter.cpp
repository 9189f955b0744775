// The human-readable report, one line per test (pretty) or one character per
// test (terse), then the failures and a summary line. Names, file names and
// messages are escaped for a terminal, which they must not drive.
#include <algorithm>
#include <vector>

#include "ansi.hpp"
#include "append.hpp"
#include "escape.hpp"
#include "format_reporters.hpp"

namespace harness {
namespace {

// Counts result characters, not the colour sequences painted around them: 100 terse results make
// one row of 88 and one of 12.
constexpr std::size_t terse_line_width = 88;

// Prints progress as events come in, but holds back failures and wanted output of passed tests
// until RunFinished, when both are sorted and printed. The kept entries view the tests' names, so
// the tests must outlive that event.
class ConsoleReporter final : public Reporter {
 public:
  ConsoleReporter(Output& out, bool terse, const ReportStyle& style) : out_(out), terse_(terse), style_(style) {}

  // The visit picks the on() overload for the event's type, so an event type that no overload
  // accepts does not compile. Handlers append to the output's buffer, and end_event() then closes
  // the event.
  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
    out_.end_event();
  }

  bool wants_test_started() const noexcept override { return false; }

 private:
  // The failure is copied and the output shared, because both are needed long after the
  // TestFinished event that brought them.
  struct FailedTest {
    std::string_view name;
    Failure failure;
    std::shared_ptr<const CapturedOutput> output;  // may be null
  };

  // Its output is not null and has text in at least one stream, as on(TestFinished) checks before
  // adding an entry.
  struct PassedTest {
    std::string_view name;
    std::shared_ptr<const CapturedOutput> output;
  };

  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    append(out, "\nrunning ", e.test_count, e.test_count == 1 ? " test" : " tests");
    if (e.shuffle_seed) append(out, " (shuffle seed ", *e.shuffle_seed, ')');
    out += '\n';
  }

  // Nothing to print, but the visit in report() needs an overload for this event too.
  void on(const TestStarted&) {}

  void on(const TestSlow& e) {
    std::string& out = out_.buffer();
    // Ends a row begun with result characters so that the message gets a line of its own. The
    // reset gives the next row its full width; at column 0 no newline is added, which would leave
    // a blank line.
    if (terse_ && terse_column_ > 0) {
      out += '\n';
      terse_column_ = 0;
    }
    append(out, "test ", ConsoleLine{e.test->name}, " has been running for over ", Shortest{e.limit_seconds}, " s\n");
  }

  void on(const TestFinished& e) {
    if (e.outcome == Outcome::NotRun) return;  // counted in the summary
    if (e.outcome == Outcome::Failed) {
      // A Failed outcome must come with a failure, as it is dereferenced unchecked.
      failed_.push_back({e.test->name, *e.failure, e.output});
    } else if (e.outcome == Outcome::Passed && style_.show_output && e.output &&
               !(e.output->out.empty() && e.output->err.empty())) {
      passed_.push_back({e.test->name, e.output});
    }
    if (terse_) {
      switch (e.outcome) {
        case Outcome::Passed: paint(Colour::Green, "."); break;
        case Outcome::Failed: paint(Colour::Red, "F"); break;
        case Outcome::Ignored: paint(Colour::Yellow, "i"); break;
        case Outcome::NotRun: break;
      }
      // Going back to 0 after a full row also tells on(TestSlow) and on(RunFinished) that no row
      // is open, so they add no second newline.
      if (++terse_column_ == terse_line_width) {
        out_.write("\n");
        terse_column_ = 0;
      }
      return;
    }
    std::string& out = out_.buffer();
    // Name and outcome are appended together once the test has finished, so results of tests
    // running side by side cannot split a line.
    append(out, "test ", ConsoleLine{e.test->name}, " ... ");
    switch (e.outcome) {
      case Outcome::Passed: paint(Colour::Green, "ok"); break;
      case Outcome::Failed: paint(Colour::Red, "FAILED"); break;
      case Outcome::Ignored:
        paint(Colour::Yellow, "ignored");
        if (e.test->ignore_message) append(out, ", ", ConsoleLine{*e.test->ignore_message});
        break;
      case Outcome::NotRun: break;
    }
    if (style_.report_time && e.outcome != Outcome::Ignored) append(out, " <", Seconds{e.duration, 3}, "s>");
    out += '\n';
  }

  void append_output(std::string_view name, const CapturedOutput* output) {
    if (output == nullptr) return;
    // An empty stream gets no heading. Text without a final newline is given one, so that the next
    // heading starts on its own line.
    const auto stream = [&](std::string_view label, const std::string& text) {
      if (text.empty()) return;
      std::string& out = out_.buffer();
      append(out, "---- ", ConsoleLine{name}, label, " ----\n", text);
      if (!text.ends_with('\n')) out += '\n';
    };
    stream(" stdout", output->out);
    stream(" stderr", output->err);
  }

  void on(const RunFinished& e) {
    std::string& out = out_.buffer();
    if (terse_ && terse_column_ > 0) out += '\n';
    if (!passed_.empty()) {
      // Sorted by name because tests finish in varying order. The section first prints the
      // outputs, then the bare names as a list.
      std::ranges::sort(passed_, {}, &PassedTest::name);
      out += "\nsuccesses:\n\n";
      for (const PassedTest& test : passed_) {
        append_output(test.name, test.output.get());
        out_.end_event();  // written as it goes: the tests' output together may be large
      }
      out += "\nsuccesses:\n";
      for (const PassedTest& test : passed_) append(out, "    ", ConsoleLine{test.name}, '\n');
    }
    if (!failed_.empty()) {
      // Threads finish in any order; the report does not depend on it.
      std::ranges::sort(failed_, {}, &FailedTest::name);
      out += "\nfailures:\n";
      for (const FailedTest& test : failed_) {
        append(out, "\n---- ", ConsoleLine{test.name}, " ----\n", ConsoleLine{test.failure.file}, ':',
               test.failure.line, ": ", ConsoleLines{test.failure.message}, '\n');
        // Output of a failed test is shown whatever show_output says; that option matters for
        // passed tests.
        append_output(test.name, test.output.get());
        out_.end_event();
      }
      out += "\nfailures:\n";
      for (const FailedTest& test : failed_) append(out, "    ", ConsoleLine{test.name}, '\n');
    }
    out += "\ntest result: ";
    // Failed tests alone decide the verdict: a run with 3 passed, 2 ignored and 1 not run still
    // says ok.
    if (e.counts.failed == 0) paint(Colour::Green, "ok");
    else paint(Colour::Red, "FAILED");
    append(out, ". ", e.counts.passed, " passed; ", e.counts.failed, " failed; ", e.counts.ignored, " ignored; ",
           e.counts.filtered_out, " filtered out; ");
    if (e.counts.not_run > 0) append(out, e.counts.not_run, " not run; ");
    append(out, "finished in ", Seconds{e.duration, 2}, "s\n\n");
  }

  // Appends to the same buffer as the handlers, so painted and plain text keep their order.
  void paint(Colour colour, std::string_view text) {
    append_painted(out_.buffer(), console_palette, style_.color, colour, text);
  }

  // Held by reference, so the output must outlive the reporter, while the style is copied.
  Output& out_;
  bool terse_;
  ReportStyle style_;
  // Characters on the open terse row: between events 0 to 87, 0 meaning that no row is open.
  std::size_t terse_column_ = 0;
  std::vector<FailedTest> failed_;
  std::vector<PassedTest> passed_;
};

}  // namespace

std::unique_ptr<Reporter> make_console_reporter(Output& out, bool terse, const ReportStyle& style) {
  return std::make_unique<ConsoleReporter>(out, terse, style);
}

}  // namespace harness
