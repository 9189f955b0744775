// GoogleTest's console output, line for line: CMake's tests look for
// "[  SKIPPED ]", and lit takes a failed test's text from between its
// "[ RUN      ]" and "[  FAILED  ]" lines.
#include "report/format_reporters.hpp"
#include "report/gtest_report.hpp"
#include "report/name_order.hpp"
#include "report/outcome_words.hpp"
#include "report/report_sink.hpp"
#include "report/streaming_reporter.hpp"
#include "select/gtest_filter.hpp"
#include "text/ansi.hpp"
#include "text/append.hpp"

namespace harness {
namespace {

void append_count(std::string& out, std::size_t count, std::string_view singular, std::string_view plural) {
  append_number(out, count);
  out += ' ';
  out += count == 1 ? singular : plural;
}

// Ignored tests are skipped here, as if they had called GTEST_SKIP(), where
// the XML and JSON files call them disabled: the header, written before any
// test ran, counts them among the tests to run, and GoogleTest counts skipped
// tests there but not disabled ones. CMake's tests then show them as skipped.
class GtestConsoleReporter final : public StreamingReporter<GtestConsoleReporter> {
 public:
  GtestConsoleReporter(Output& out, GtestConsoleStyle style) : StreamingReporter(out), style_(style) {}

  // What is held back, then a failure line for each running test.
  void report_cut_short(const RunCutShort& cut) noexcept override {
    OutputSink sink{out_};
    for (const UnfinishedTest& test : cut.running) {
      result(sink, Outcome::Failed, *test.test);
      sink.text(" (");
      sink.text(cut.headline);
      sink.text(")\n");
    }
    if (cut.running.empty()) {
      paint(sink, gtest_colours[Outcome::Failed], gtest_tags[Outcome::Failed]);
      sink.text(cut.headline);
      sink.text("\n");
    }
    out_.flush();
  }

 private:
  friend StreamingReporter;

  void on(const RunStarted& e) {
    if (e.info) suite_ = e.info->suite;
    test_count_ = e.test_count;
    if (style_.brief) return;
    if (style_.repetition > 0) {
      append(out_.buffer(), "\nRepeating all tests (iteration ", style_.repetition, ") . . .\n\n");
    }
    if (e.shuffle_seed) {
      std::string note = "Note: Randomizing tests' orders with a seed of ";
      append_number(note, *e.shuffle_seed);
      note += " .\n";
      paint(Colour::Yellow, note);
    }
    if (e.info && e.info->selection && e.info->selection->partition) {
      const auto& partition = *e.info->selection->partition;
      std::string note = "Note: This is test shard ";
      append_number(note, partition.first);
      note += " of ";
      append_number(note, partition.second);
      note += ".\n";
      paint(Colour::Yellow, note);
    }
    std::string& out = out_.buffer();
    paint(Colour::Green, "[==========] ");
    out += "Running ";
    append_counts();
    out += ".\n";
    if (test_count_ == 0) return;
    paint(Colour::Green, "[----------] ");
    out += "Global test environment set-up.\n";
    append_suite_line();
    out += '\n';
  }

  // Tests run side by side, so the run line of one test would otherwise stand
  // among the lines of others. Written when the test finishes, directly before
  // its result, every "[ RUN      ]" line is followed by its own test's output
  // and result, which is how GoogleTest's readers pair them.
  void on(const TestFinished& e) {
    BufferSink sink{out_};
    std::string& out = out_.buffer();
    const bool failed = e.outcome == Outcome::Failed;
    const bool skipped = !ran(e.outcome);
    if (failed) failed_.add(gtest_test_name(*e.test));
    if (skipped) skipped_.add(gtest_test_name(*e.test));
    if (is_flaky(e)) flaky_.add(gtest_test_name(*e.test));
    if (!style_.brief) {
      paint(sink, Colour::Green, "[ RUN      ] ");
      put_name(sink, *e.test);
      out += '\n';
    }
    // A test run in a process of its own wrote this where GoogleTest's own
    // tests write theirs: between the run line and the result.
    if (e.output && (failed || !style_.brief)) {
      for (const std::string* text : {&e.output->out, &e.output->err}) {
        out += *text;
        if (!text->empty() && !text->ends_with('\n')) out += '\n';
      }
    }
    // The text of a failure, or of a skip, which --gtest_brief=1 prints too.
    if (failed) {
      append_gtest_location(out, e.failure->file, e.failure->line);
      out += ": Failure\n";
      out += e.failure->message;
      out += '\n';
    } else if (e.outcome == Outcome::Skipped) {
      // As GTEST_SKIP() reports itself: its place, then its message.
      append_gtest_location(out, e.failure->file, e.failure->line);
      out += ": Skipped\n";
      out += e.failure->message;
      out += '\n';
    } else if (skipped) {
      append_gtest_location(out, e.test->source.file, e.test->source.start_line);
      out += ": Skipped\n";
      // An ignored test's message, if it has one, as GTEST_SKIP() gives its own.
      out += e.outcome == Outcome::Ignored ? std::string_view(e.test->ignore_message.value_or(""))
                                           : skip_reason(*e.test, e.outcome, e.failure);
      out += '\n';
    }
    if (style_.brief && !failed) return;
    result(sink, e.outcome, *e.test);
    if (style_.print_time) {
      out += " (";
      append_number(out, static_cast<std::uint64_t>(whole_milliseconds(e.duration)));
      out += " ms)";
    }
    out += '\n';
  }

  void on(const RunFinished& e) {
    std::string& out = out_.buffer();
    const auto milliseconds = static_cast<std::uint64_t>(whole_milliseconds(e.duration));
    if (!style_.brief && test_count_ > 0) {
      // The suite's closing line tells only its time: without times GoogleTest leaves it out.
      if (style_.print_time) {
        append_suite_line();
        out += " (";
        append_number(out, milliseconds);
        out += " ms total)\n\n";
      }
      paint(Colour::Green, "[----------] ");
      out += "Global test environment tear-down\n";
    }
    paint(Colour::Green, "[==========] ");
    append_counts();
    out += " ran.";
    if (style_.print_time) {
      out += " (";
      append_number(out, milliseconds);
      out += " ms total)";
    }
    out += '\n';
    // Where tests that passed only on a retry fail the run (--flaky-result
    // fail), they are counted and listed as failed, as the status says.
    if (e.flaky_fails) {
      for (const std::string& name : flaky_.in_order()) failed_.add(name);
    }
    paint(Colour::Green, "[  PASSED  ] ");
    append_count(out, e.counts.passed - (e.flaky_fails ? flaky_.size() : 0), "test", "tests");
    out += ".\n";
    if (!skipped_.empty()) {
      paint(gtest_colours[Outcome::NotRun], gtest_tags[Outcome::NotRun]);
      append_count(out, skipped_.size(), "test", "tests");
      if (style_.brief) {
        out += ".\n";
      } else {
        out += ", listed below:\n";
        list(Outcome::NotRun, skipped_);
      }
    }
    if (failed_.empty() || style_.brief) return;
    paint(gtest_colours[Outcome::Failed], gtest_tags[Outcome::Failed]);
    append_count(out, failed_.size(), "test", "tests");
    out += ", listed below:\n";
    list(Outcome::Failed, failed_);
    out += '\n';
    // GoogleTest's "%2d": the count right-aligned in two columns.
    if (failed_.size() < 10) out += ' ';
    append_number(out, failed_.size());
    out += failed_.size() == 1 ? " FAILED TEST\n" : " FAILED TESTS\n";
  }

  // The tests of `outcome` by their result lines' tag, a line each.
  void list(Outcome outcome, const NameOrdered<std::string>& names) {
    BufferSink sink{out_};
    for (const std::string& name : names.in_order()) {
      result(sink, outcome, name);
      sink.text("\n");
    }
  }

  // "[----------] N tests from SUITE", which opens and closes the suite's tests.
  void append_suite_line() {
    paint(Colour::Green, "[----------] ");
    std::string& out = out_.buffer();
    append_count(out, test_count_, "test", "tests");
    out += " from ";
    out += suite_;
  }

  // "N tests from 1 test suite", the one suite being the executable.
  void append_counts() {
    std::string& out = out_.buffer();
    append_count(out, test_count_, "test", "tests");
    out += " from ";
    append_count(out, test_count_ == 0 ? 0 : 1, "test suite", "test suites");
  }

  // A test's result tag and name, "[  FAILED  ] SUITE.NAME", which the
  // result's details follow; `test` is an entry or its name in the dialect.
  template <class Sink, class Test>
  void result(Sink& sink, Outcome outcome, const Test& test) {
    paint(sink, gtest_colours[outcome], gtest_tags[outcome]);
    put_name(sink, test);
  }

  template <class Sink>
  void put_name(Sink& sink, std::string_view name) {
    sink.text(suite_);
    sink.text(".");
    sink.text(name);
  }
  // Without allocating, for a run cut short too.
  template <class Sink>
  void put_name(Sink& sink, const TestEntry& test) {
    sink.text(suite_);
    sink.text(".");
    sink.text(gtest_name_prefix(test));
    sink.text(test.name);
  }

  template <class Sink>
  void paint(Sink& sink, Colour colour, std::string_view text) {
    sink.painted(gtest_palette, style_.color, colour, text);
  }
  void paint(Colour colour, std::string_view text) {
    BufferSink sink{out_};
    paint(sink, colour, text);
  }

  GtestConsoleStyle style_;
  std::string_view suite_;
  std::size_t test_count_ = 0;
  NameOrdered<std::string> failed_;  // by their names in the dialect
  NameOrdered<std::string> skipped_;
  NameOrdered<std::string> flaky_;  // passed on a retry
};

}  // namespace

std::unique_ptr<Reporter> make_gtest_console_reporter(Output& out, GtestConsoleStyle style) {
  return std::make_unique<GtestConsoleReporter>(out, style);
}

}  // namespace harness
