// The human-readable report, one line per test (pretty) or one character per
// test (terse), then the failures and a summary line. Names, file names and
// messages are escaped for a terminal, which they must not drive.
#include "report/format_reporters.hpp"
#include "report/name_order.hpp"
#include "report/outcome_words.hpp"
#include "report/report_sink.hpp"
#include "text/ansi.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

constexpr std::size_t terse_line_width = 88;

class ConsoleReporter final : public Reporter {
 public:
  ConsoleReporter(Output& out, bool terse, const ReportStyle& style) : out_(out), terse_(terse), style_(style) {}

  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
    out_.end_event();
  }

  void flush() override { out_.flush(); }

  // The running tests' lines, the failures section with them, the summary.
  void report_cut_short(const RunCutShort& cut) noexcept override;

  bool wants_test_started() const noexcept override { return false; }

 private:
  struct FailedTest {
    std::string_view name;
    std::string block;  // its part of the failures section, rendered when it failed, but its output
    std::shared_ptr<const CapturedOutput>
        output;  // may be null; kept, not copied, as the run's capture budget counts it
  };

  // A test that passed on a retry: its failed tries, rendered when it passed.
  struct FlakyTest {
    std::string_view name;
    std::string block;
  };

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

  void on(const TestStarted&) {}

  void on(const TestSlow& e) {
    std::string& out = out_.buffer();
    if (terse_ && terse_column_ > 0) {
      out += '\n';
      terse_column_ = 0;
    }
    append(out, "test ", ConsoleLine{e.test->name}, " has been running for over ", Shortest{e.limit_seconds}, " s\n");
  }

  void on(const TestFinished& e) {
    if (e.outcome == Outcome::NotRun) return;  // counted in the summary
    if (is_flaky(e)) {
      std::string block;
      for (std::size_t i = 0; i < e.failed_tries.size(); ++i) {
        const Failure& failure = e.failed_tries[i];
        append(block, "\n---- ", ConsoleLine{e.test->name}, " try ", i + 1, " ----\n", ConsoleLine{failure.file}, ':',
               failure.line, ": ", ConsoleLines{failure.message}, '\n');
      }
      flaky_.add({e.test->name, std::move(block)});
    }
    if (e.outcome == Outcome::Failed) {
      std::string block;
      append(block, "\n---- ", ConsoleLine{e.test->name}, " ----\n", ConsoleLine{e.failure->file}, ':', e.failure->line,
             ": ", ConsoleLines{e.failure->message}, '\n');
      failed_.add({e.test->name, std::move(block), e.output});
    } else if (e.outcome == Outcome::Passed && style_.show_output && e.output &&
               !(e.output->out.empty() && e.output->err.empty())) {
      passed_.add({e.test->name, e.output});
    }
    if (terse_) {
      paint(console_colours[e.outcome], terse_marks[e.outcome]);
      if (++terse_column_ == terse_line_width) {
        out_.write("\n");
        terse_column_ = 0;
      }
      return;
    }
    std::string& out = out_.buffer();
    append(out, "test ", ConsoleLine{e.test->name}, " ... ");
    paint(console_colours[e.outcome], pretty_results[e.outcome]);
    if (is_flaky(e)) append(out, " (flaky: passed on try ", e.attempts, ')');
    if (e.outcome == Outcome::Failed && e.attempts > 1) append(out, " (on each of ", e.attempts, " tries)");
    if (e.outcome == Outcome::Ignored && e.test->ignore_message) {
      append(out, ", ", ConsoleLine{*e.test->ignore_message});
    }
    if (style_.report_time && e.outcome != Outcome::Ignored) append(out, " <", Seconds{e.duration, 3}, "s>");
    out += '\n';
  }

  // The test's captured output under a heading per stream, without
  // allocating: also written when the run is cut short.
  void put_output(std::string_view name, const CapturedOutput* output) noexcept {
    if (output == nullptr) return;
    const auto stream = [&](std::string_view label, const std::string& text) {
      if (text.empty()) return;
      out_.put("---- ");
      out_.put_formatted(name, escape_expansion, append_console_line);
      out_.put(label);
      out_.put(" ----\n");
      out_.put(text);
      if (!text.ends_with('\n')) out_.put("\n");
    };
    stream(" stdout", output->out);
    stream(" stderr", output->err);
  }

  void on(const RunFinished& e) {
    std::string& out = out_.buffer();
    if (terse_ && terse_column_ > 0) out += '\n';
    if (!passed_.empty()) {
      out += "\nsuccesses:\n\n";
      for (const PassedTest& test : passed_.in_order()) {
        put_output(test.name, test.output.get());
        out_.end_event();  // written as it goes: the tests' output together may be large
      }
      out += "\nsuccesses:\n";
      for (const PassedTest& test : passed_.in_order()) append(out, "    ", ConsoleLine{test.name}, '\n');
    }
    if (!flaky_.empty()) {
      out += "\nflaky tests:\n";
      for (const FlakyTest& test : flaky_.in_order()) {
        out_.put(test.block);
        out_.end_event();
      }
      out += "\nflaky tests:\n";
      for (const FlakyTest& test : flaky_.in_order()) append(out, "    ", ConsoleLine{test.name}, '\n');
    }
    if (!failed_.empty()) {
      out += "\nfailures:\n";
      for (const FailedTest& test : failed_.in_order()) {
        out_.put(test.block);
        put_output(test.name, test.output.get());
        out_.end_event();
      }
      out += "\nfailures:\n";
      for (const FailedTest& test : failed_.in_order()) append(out, "    ", ConsoleLine{test.name}, '\n');
    }
    summary(e.counts, e.duration, e.counts.failed == 0);
  }

  // Allocates nothing when the buffer has room for summary_size more.
  static constexpr std::size_t summary_size = 256;
  void summary(const Counts& counts, Duration duration, bool ok) {
    std::string& out = out_.buffer();
    out += "\ntest result: ";
    const Outcome result = ok ? Outcome::Passed : Outcome::Failed;
    paint(console_colours[result], pretty_results[result]);
    append(out, ". ", counts.passed, " passed; ");
    if (counts.flaky > 0) append(out, counts.flaky, " flaky; ");
    append(out, counts.failed, " failed; ", counts.ignored, " ignored; ", counts.filtered_out, " filtered out; ");
    if (counts.not_run > 0) append(out, counts.not_run, " not run; ");
    append(out, "finished in ", Seconds{duration, 2}, "s\n\n");
  }

  void paint(Colour colour, std::string_view text) {
    append_painted(out_.buffer(), console_palette, style_.color, colour, text);
  }

  Output& out_;
  bool terse_;
  ReportStyle style_;
  std::size_t terse_column_ = 0;
  NameOrdered<FailedTest, &FailedTest::name> failed_;
  NameOrdered<PassedTest, &PassedTest::name> passed_;
  NameOrdered<FlakyTest, &FlakyTest::name> flaky_;
};

void ConsoleReporter::report_cut_short(const RunCutShort& cut) noexcept {
  if (terse_ && terse_column_ > 0) out_.put("\n");
  for (const UnfinishedTest& test : cut.running) {
    out_.put("test ");
    out_.put_formatted(test.test->name, escape_expansion, append_console_line);
    out_.put(cut.crashed ? " crashed: " : " did not finish: ");
    out_.put(cut.cause);
    out_.put("\n");
  }
  if (cut.running.empty()) {
    out_.put("\n");
    out_.put(cut.headline);
    out_.put(" while no test was running\n");
  }
  // Failed and running tests, in the order of a finished run (which the
  // running ones take, among themselves).
  out_.put("\nfailures:\n");
  for (const FailedTest& test : failed_.in_order()) {
    out_.put(test.block);
    put_output(test.name, test.output.get());
  }
  for (const UnfinishedTest& test : cut.running) {
    out_.put("\n---- ");
    out_.put_formatted(test.test->name, escape_expansion, append_console_line);
    out_.put(" ----\n");
    out_.put_formatted(test.test->source.file, escape_expansion, append_console_line);
    out_.make_room(16);
    append(out_.buffer(), ':', test.test->source.start_line, ": ");
    out_.put(cut.message);
    out_.put("\n");
  }
  out_.put("\nfailures:\n");
  const auto name_line = [this](std::string_view name) {
    out_.put("    ");
    out_.put_formatted(name, escape_expansion, append_console_line);
    out_.put("\n");
  };
  for (const FailedTest& test : failed_.in_order()) name_line(test.name);
  for (const UnfinishedTest& test : cut.running) name_line(test.test->name);
  out_.make_room(summary_size);
  summary(cut.counts, cut.duration, false);
  out_.flush();
}

}  // namespace

std::unique_ptr<Reporter> make_console_reporter(Output& out, bool terse, const ReportStyle& style) {
  return std::make_unique<ConsoleReporter>(out, terse, style);
}

}  // namespace harness
