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
  ConsoleReporter(Output& out, bool terse, bool color) : out_(out), terse_(terse), color_(color) {}

  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
    out_.end_event();
  }

 private:
  struct FailedTest {
    std::string_view name;
    Failure failure;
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

  void on(const TestFinished& e) {
    if (e.outcome == Outcome::Failed) failed_.push_back({e.test->name, *e.failure});
    if (terse_) {
      switch (e.outcome) {
        case Outcome::Passed: paint(green, "."); break;
        case Outcome::Failed: paint(red, "F"); break;
        case Outcome::Ignored: paint(yellow, "i"); break;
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
    }
    out += '\n';
  }

  void on(const RunFinished& e) {
    std::string& out = out_.buffer();
    if (terse_ && terse_column_ > 0) out += '\n';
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
    out += " filtered out; finished in ";
    append_seconds(out, e.duration, 2);
    out += "s\n\n";
  }

  void paint(std::string_view colour, std::string_view text) {
    std::string& out = out_.buffer();
    if (color_) out += colour;
    out += text;
    if (color_) out += reset;
  }

  Output& out_;
  bool terse_;
  bool color_;
  std::size_t terse_column_ = 0;
  std::vector<FailedTest> failed_;
};

}  // namespace

std::unique_ptr<Reporter> make_json_reporter(Output& out);

std::unique_ptr<Reporter> make_reporter(Format format, Output& out, bool color) {
  switch (format) {
    case Format::Pretty: return std::make_unique<ConsoleReporter>(out, false, color);
    case Format::Terse: return std::make_unique<ConsoleReporter>(out, true, color);
    case Format::Json: return make_json_reporter(out);
  }
  return std::make_unique<ConsoleReporter>(out, false, color);
}

}  // namespace harness
