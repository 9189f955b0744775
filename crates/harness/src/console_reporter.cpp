// The human-readable report, one line per test (pretty) or one character per
// test (terse), then the failures and a summary line.
#include <algorithm>
#include <vector>

#include "append.hpp"
#include "reporters.hpp"

namespace harness {
namespace {

constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view yellow = "\x1b[33m";
constexpr std::string_view reset = "\x1b[0m";

constexpr std::size_t terse_line_width = 88;

class ConsoleReporter final : public Reporter {
 public:
  ConsoleReporter(Output& out, bool terse, const ReportStyle& style) : out_(out), terse_(terse), style_(style) {}

  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
    out_.end_event();
  }

  bool wants_test_started() const noexcept override { return false; }

 private:
  struct FailedTest {
    std::string_view name;
    Failure failure;
    std::shared_ptr<const CapturedOutput> output;  // may be null
  };

  struct PassedTest {
    std::string_view name;
    std::shared_ptr<const CapturedOutput> output;
  };

  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    out += "\nrunning ";
    append_number(out, e.test_count);
    out += e.test_count == 1 ? " test" : " tests";
    if (e.shuffle_seed) {
      out += " (shuffle seed ";
      append_number(out, *e.shuffle_seed);
      out += ')';
    }
    out += '\n';
  }

  void on(const TestStarted&) {}

  void on(const TestSlow& e) {
    std::string& out = out_.buffer();
    if (terse_ && terse_column_ > 0) {
      out += '\n';
      terse_column_ = 0;
    }
    out += "test ";
    out += e.test->name;
    out += " has been running for over ";
    append_shortest(out, e.limit_seconds);
    out += " s\n";
  }

  void on(const TestFinished& e) {
    if (e.outcome == Outcome::NotRun) return;  // counted in the summary
    if (e.outcome == Outcome::Failed) {
      failed_.push_back({e.test->name, *e.failure, e.output});
    } else if (e.outcome == Outcome::Passed && style_.show_output && e.output &&
               !(e.output->out.empty() && e.output->err.empty())) {
      passed_.push_back({e.test->name, e.output});
    }
    if (terse_) {
      switch (e.outcome) {
        case Outcome::Passed: paint(green, "."); break;
        case Outcome::Failed: paint(red, "F"); break;
        case Outcome::Ignored: paint(yellow, "i"); break;
        case Outcome::NotRun: break;
      }
      if (++terse_column_ == terse_line_width) {
        out_.write("\n");
        terse_column_ = 0;
      }
      return;
    }
    std::string& out = out_.buffer();
    out += "test ";
    out += e.test->name;
    out += " ... ";
    switch (e.outcome) {
      case Outcome::Passed: paint(green, "ok"); break;
      case Outcome::Failed: paint(red, "FAILED"); break;
      case Outcome::Ignored:
        paint(yellow, "ignored");
        if (e.test->ignore_message) {
          out += ", ";
          out += *e.test->ignore_message;
        }
        break;
      case Outcome::NotRun: break;
    }
    if (style_.report_time && e.outcome != Outcome::Ignored) {
      out += " <";
      append_seconds(out, e.duration, 3);
      out += "s>";
    }
    out += '\n';
  }

  void append_output(std::string_view name, const CapturedOutput* output) {
    if (output == nullptr) return;
    const auto stream = [&](std::string_view label, const std::string& text) {
      if (text.empty()) return;
      std::string& out = out_.buffer();
      out += "---- ";
      out += name;
      out += label;
      out += " ----\n";
      out += text;
      if (!text.ends_with('\n')) out += '\n';
    };
    stream(" stdout", output->out);
    stream(" stderr", output->err);
  }

  void on(const RunFinished& e) {
    std::string& out = out_.buffer();
    if (terse_ && terse_column_ > 0) out += '\n';
    if (!passed_.empty()) {
      std::ranges::sort(passed_, {}, &PassedTest::name);
      out += "\nsuccesses:\n\n";
      for (const PassedTest& test : passed_) {
        append_output(test.name, test.output.get());
        out_.end_event();  // written as it goes: the tests' output together may be large
      }
      out += "\nsuccesses:\n";
      for (const PassedTest& test : passed_) {
        out += "    ";
        out += test.name;
        out += '\n';
      }
    }
    if (!failed_.empty()) {
      // Threads finish in any order; the report does not depend on it.
      std::ranges::sort(failed_, {}, &FailedTest::name);
      out += "\nfailures:\n";
      for (const FailedTest& test : failed_) {
        out += "\n---- ";
        out += test.name;
        out += " ----\n";
        out += test.failure.file;
        out += ':';
        append_number(out, test.failure.line);
        out += ": ";
        out += test.failure.message;
        out += '\n';
        append_output(test.name, test.output.get());
        out_.end_event();
      }
      out += "\nfailures:\n";
      for (const FailedTest& test : failed_) {
        out += "    ";
        out += test.name;
        out += '\n';
      }
    }
    out += "\ntest result: ";
    if (e.counts.failed == 0) paint(green, "ok");
    else paint(red, "FAILED");
    out += ". ";
    append_number(out, e.counts.passed);
    out += " passed; ";
    append_number(out, e.counts.failed);
    out += " failed; ";
    append_number(out, e.counts.ignored);
    out += " ignored; ";
    append_number(out, e.counts.filtered_out);
    out += " filtered out; ";
    if (e.counts.not_run > 0) {
      append_number(out, e.counts.not_run);
      out += " not run; ";
    }
    out += "finished in ";
    append_seconds(out, e.duration, 2);
    out += "s\n\n";
  }

  void paint(std::string_view colour, std::string_view text) {
    std::string& out = out_.buffer();
    if (style_.color) out += colour;
    out += text;
    if (style_.color) out += reset;
  }

  Output& out_;
  bool terse_;
  ReportStyle style_;
  std::size_t terse_column_ = 0;
  std::vector<FailedTest> failed_;
  std::vector<PassedTest> passed_;
};

}  // namespace

std::unique_ptr<Reporter> make_json_reporter(Output& out);
std::unique_ptr<Reporter> make_junit_reporter(Output& out);

std::unique_ptr<Reporter> make_reporter(Format format, Output& out, const ReportStyle& style) {
  switch (format) {
    case Format::Pretty: return std::make_unique<ConsoleReporter>(out, false, style);
    case Format::Terse: return std::make_unique<ConsoleReporter>(out, true, style);
    case Format::Json: return make_json_reporter(out);
    case Format::Junit: return make_junit_reporter(out);
  }
  return std::make_unique<ConsoleReporter>(out, false, style);
}

}  // namespace harness
