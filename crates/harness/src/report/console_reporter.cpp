// The human-readable report, one line per test (pretty) or one character per
// test (terse), then the lists of successes with output, flaky tests and
// failures, and a summary line. Names, file names and messages are escaped
// for a terminal, which they must not drive. On a terminal a live status
// line may stay below the lines as they come (progress_line.hpp).
#include <optional>

#include "report/format_reporters.hpp"
#include "report/name_order.hpp"
#include "report/outcome_words.hpp"
#include "report/progress_line.hpp"
#include "report/report_sink.hpp"
#include "report/run_again.hpp"
#include "report/streaming_reporter.hpp"
#include "text/ansi.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

constexpr std::size_t terse_line_width = 88;

// A run at least this long ends, on a terminal, with its slowest tests.
constexpr auto long_run = std::chrono::seconds(5);

using Clock = std::chrono::steady_clock;

// A message for a terminal, its line breaks kept.
void append_console_lines(std::string& out, std::string_view text) {
  append_console_text(out, text, ConsoleText::Lines);
}

// A failure's block in the list of failures, or with `try_number` (from 1)
// one of a flaky test's failed tries:
//   "\n---- NAME ----\nFILE:LINE: MESSAGE\n"
template <class Sink>
void failure_block(Sink& sink, std::string_view name, std::size_t try_number, std::string_view file, std::uint32_t line,
                   std::string_view message) {
  sink.text("\n---- ");
  sink.escaped(name, append_console_line);
  if (try_number > 0) {
    sink.text(" try ");
    sink.number(try_number);
  }
  sink.text(" ----\n");
  located_message(sink, file, line, message, append_console_line, append_console_lines);
  sink.text("\n");
}

// The test's captured output under a heading for each stream.
template <class Sink>
void captured_output(Sink& sink, std::string_view name, const CapturedOutput* output) {
  if (output == nullptr) return;
  const auto stream = [&](std::string_view label, const std::string& text) {
    if (text.empty()) return;
    sink.text("---- ");
    sink.escaped(name, append_console_line);
    sink.text(label);
    sink.text(" ----\n");
    sink.text(text);
    if (!text.ends_with('\n')) sink.text("\n");
  };
  stream(" stdout", output->out);
  stream(" stderr", output->err);
}

// A test of one of the lists the report ends with: its text there, rendered
// when it finished, then its output.
struct Listed {
  std::string_view name;
  std::string text;  // failure blocks
  // May be null; kept, not copied, as the run's capture budget counts it.
  std::shared_ptr<const CapturedOutput> output{};
};
using ListedTests = NameOrdered<Listed, &Listed::name>;

// A list's title, over the tests' texts and again over their names.
struct Title {
  std::string_view texts;
  std::string_view names;
};
// The successes' texts are their outputs, which start without the blank
// line that a failure block starts with.
constexpr Title successes{"\nsuccesses:\n\n", "\nsuccesses:\n"};
constexpr Title flaky_tests{"\nflaky tests:\n", "\nflaky tests:\n"};
constexpr Title failures{"\nfailures:\n", "\nfailures:\n"};

// A list the report ends with, when it has tests: each test's text and
// output, then each one's name. The tests `running` when the run was cut
// short close the list of failures, each failed with `message`.
// Without `texts` only the names are listed, their texts shown before.
template <class Sink>
void list(Sink& sink, const Title& title, const ListedTests& tests, std::span<const UnfinishedTest> running = {},
          std::string_view message = {}, bool texts = true) {
  if (tests.empty() && running.empty()) return;
  if (texts || !running.empty()) sink.text(title.texts);
  if (texts) {
    for (const Listed& test : tests.in_order()) {
      sink.text(test.text);
      captured_output(sink, test.name, test.output.get());
      sink.end_piece();  // the tests' outputs together may be large
    }
  }
  for (const UnfinishedTest& test : running) {
    failure_block(sink, test.test->name, 0, test.test->source.file, test.test->source.start_line, message);
  }
  sink.text(title.names);
  const auto name_line = [&sink](std::string_view name) {
    sink.text("    ");
    sink.escaped(name, append_console_line);
    sink.text("\n");
  };
  for (const Listed& test : tests.in_order()) name_line(test.name);
  for (const UnfinishedTest& test : running) name_line(test.test->name);
}

class ConsoleReporter final : public StreamingReporter<ConsoleReporter> {
 public:
  ConsoleReporter(Output& out, bool terse, const ConsoleStyle& style)
      : StreamingReporter(out), terse_(terse), style_(style) {
    if (style.progress_fd >= 0) progress_.emplace(style.progress_fd, style.isolate);
  }

  // The running tests' lines, the failures with them, the summary.
  void report_cut_short(const RunCutShort& cut) noexcept override {
    OutputSink sink{out_};
    if (progress_ && progress_->drawn()) sink.text(ProgressLine::erase);
    end_terse_line(sink);
    for (const UnfinishedTest& test : cut.running) {
      sink.text("test ");
      sink.escaped(test.test->name, append_console_line);
      sink.text(cut.crashed ? " crashed: " : " did not finish: ");
      sink.text(cut.cause);
      sink.text("\n");
    }
    if (cut.running.empty()) {
      sink.text("\n");
      sink.text(cut.headline);
      sink.text(" while no test was running\n");
    }
    list(sink, failures, failed_, cut.running, cut.message, style_.final_failures);
    summary(sink, cut.counts, cut.duration, false);
    out_.flush();
  }

 private:
  friend StreamingReporter;

  // The runner sends TestStarted only for the status line, which shows the running tests.
  bool wants_started() const noexcept { return progress_.has_value(); }

  // A status line not drawn anew for a while shows the time as it passes.
  void before_flush() {
    if (live_) progress_->refresh(out_.buffer(), terse_column_, Clock::now());
  }

  // Before text: the status line, when there is one, makes way.
  void lift() {
    if (live_) progress_->lift(out_.buffer());
  }
  // After text: the status line below it again.
  void settle() {
    if (live_) progress_->settle(out_.buffer(), terse_column_, Clock::now());
  }

  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    append(out, "\nrunning ", e.test_count, e.test_count == 1 ? " test" : " tests");
    if (e.shuffle_seed) append(out, " (shuffle seed ", *e.shuffle_seed, ')');
    out += '\n';
    if (progress_) {
      progress_->run_started(e.test_count, Clock::now());
      live_ = true;
      settle();
    }
  }

  void on(const TestStarted& e) {
    if (!live_) return;
    const auto now = Clock::now();
    progress_->started(*e.test, now);
    progress_->refresh(out_.buffer(), terse_column_, now);
  }

  void on(const TestSlow& e) {
    lift();
    BufferSink sink{out_};
    end_terse_line(sink);
    if (e.threshold) {
      append(out_.buffer(), "SLOW [> ", Shortest{e.limit_seconds}, " s] ", ConsoleLine{e.test->name}, '\n');
    } else {
      append(out_.buffer(), "test ", ConsoleLine{e.test->name}, " has been running for over ",
             Shortest{e.limit_seconds}, " s\n");
    }
    settle();
  }

  void on(const TestFinished& e) {
    if (live_) progress_->finished(e);
    if (e.outcome == Outcome::NotRun) return;  // counted in the summary
    keep(e);
    if (style_.end_of_run && (e.outcome == Outcome::Passed || e.outcome == Outcome::Failed)) {
      slowest_.add(*e.test, e.duration);
    }
    lift();
    line(e);
    if (e.outcome == Outcome::Failed && style_.immediate_failures) {
      BufferSink sink{out_};
      end_terse_line(sink);
      failure_block(sink, e.test->name, 0, e.failure->file, e.failure->line, e.failure->message);
      captured_output(sink, e.test->name, e.output.get());
    }
    settle();
  }

  // The test's line, or in the terse report its mark.
  void line(const TestFinished& e) {
    BufferSink sink{out_};
    if (terse_) {
      paint(sink, terse_marks, e.outcome);
      if (++terse_column_ == terse_line_width) {
        sink.text("\n");
        terse_column_ = 0;
      }
      return;
    }
    std::string& out = out_.buffer();
    append(out, "test ", ConsoleLine{e.test->name}, " ... ");
    paint(sink, pretty_results, e.outcome);
    if (is_flaky(e)) append(out, " (flaky: passed on try ", e.attempts, ')');
    if (e.outcome == Outcome::Failed && e.attempts > 1) append(out, " (on each of ", e.attempts, " tries)");
    if (e.outcome == Outcome::Ignored && e.test->ignore_message) {
      append(out, ", ", ConsoleLine{*e.test->ignore_message});
    }
    if (e.outcome == Outcome::Skipped && !e.failure->message.empty()) {
      append(out, ", ", ConsoleLine{e.failure->message});
    }
    if (style_.report_time && e.outcome != Outcome::Ignored) append(out, " <", Seconds{e.duration, 3}, "s>");
    out += '\n';
  }

  // What the lists at the end hold of the test: its failure, a flaky test's
  // failed tries, a passed test's output when it is shown.
  void keep(const TestFinished& e) {
    if (is_flaky(e)) {
      Listed flaky{e.test->name, {}};
      TextSink sink{flaky.text};
      for (std::size_t i = 0; i < e.failed_tries.size(); ++i) {
        const Failure& failure = e.failed_tries[i];
        failure_block(sink, e.test->name, i + 1, failure.file, failure.line, failure.message);
      }
      flaky_.add(std::move(flaky));
    }
    if (e.outcome == Outcome::Failed) {
      Listed failed{e.test->name, {}, style_.final_failures ? e.output : nullptr};
      TextSink sink{failed.text};
      if (style_.final_failures) {
        failure_block(sink, e.test->name, 0, e.failure->file, e.failure->line, e.failure->message);
      }
      failed_.add(std::move(failed));
    } else if (e.outcome == Outcome::Passed && style_.show_output && e.output &&
               !(e.output->out.empty() && e.output->err.empty())) {
      passed_.add({e.test->name, {}, e.output});
    }
  }

  void on(const RunFinished& e) {
    lift();
    live_ = false;
    BufferSink sink{out_};
    end_terse_line(sink);
    list(sink, successes, passed_);
    list(sink, flaky_tests, flaky_);
    list(sink, failures, failed_, {}, {}, style_.final_failures);
    if (e.output) {
      // What no one test wrote: while several ran at once, or none.
      sink.text("\n");
      captured_output(sink, "output of no single test:", e.output.get());
    }
    summary(sink, e.counts, e.duration, e.passed());
    if (style_.end_of_run) end_of_run(e.duration);
  }

  // The slowest tests of a long run, then the command that runs the failed
  // ones again:
  //   slowest tests:
  //       12.30s  NAME
  //
  //   run the failed tests again with:
  //       PROGRAM --exact NAME...
  void end_of_run(Duration duration) {
    std::string& out = out_.buffer();
    if (duration >= long_run && !slowest_.longest().empty()) {
      out += "slowest tests:\n";
      for (const SlowestTests::Timed& test : slowest_.longest()) {
        append(out, "    ", Seconds{test.duration, 2}, "s  ", ConsoleLine{test.test->name}, '\n');
      }
      out += '\n';
    }
    if (failed_.empty()) return;
    std::vector<std::string_view> names;
    names.reserve(failed_.size());
    for (const Listed& test : failed_.in_order()) names.push_back(test.name);
    append(out, "run the failed tests again with:\n    ", run_again_command(style_.program, style_.isolate, names),
           "\n\n");
  }

  template <class Sink>
  void summary(Sink& sink, const Counts& counts, Duration duration, bool ok) {
    const auto count = [&sink](std::size_t value, std::string_view what) {
      sink.number(value);
      sink.text(what);
    };
    sink.text("\ntest result: ");
    paint(sink, pretty_results, ok ? Outcome::Passed : Outcome::Failed);
    sink.text(". ");
    count(counts.passed, " passed; ");
    if (counts.flaky > 0) count(counts.flaky, " flaky; ");
    count(counts.failed, " failed; ");
    count(counts.ignored, " ignored; ");
    if (counts.skipped > 0) count(counts.skipped, " skipped; ");
    count(counts.filtered_out, " filtered out; ");
    if (counts.not_run > 0) count(counts.not_run, " not run; ");
    sink.text("finished in ");
    sink.seconds(duration, 2);
    sink.text("s\n\n");
  }

  // A line of marks ends before any other text.
  template <class Sink>
  void end_terse_line(Sink& sink) {
    if (!terse_ || terse_column_ == 0) return;
    sink.text("\n");
    terse_column_ = 0;
  }

  // The word `words` give `outcome`, in the outcome's colour.
  template <class Sink>
  void paint(Sink& sink, const ByOutcome<std::string_view>& words, Outcome outcome) {
    sink.painted(console_palette, style_.color, console_colours[outcome], words[outcome]);
  }

  bool terse_;
  ConsoleStyle style_;
  std::optional<ProgressLine> progress_;  // on a terminal
  bool live_ = false;                     // the status line is kept: the run has started and not finished
  SlowestTests slowest_;
  std::size_t terse_column_ = 0;
  ListedTests failed_;
  ListedTests passed_;
  ListedTests flaky_;
};

}  // namespace

std::unique_ptr<Reporter> make_console_reporter(Output& out, bool terse, const ConsoleStyle& style) {
  return std::make_unique<ConsoleReporter>(out, terse, style);
}

}  // namespace harness
