// The reporter that writes one of GoogleTest's files, and what they share.
#include "report/gtest_report.hpp"

#include "report/outcome_words.hpp"
#include "text/append.hpp"

namespace harness {
namespace {

class GtestFileReporter final : public Reporter {
 public:
  GtestFileReporter(Output& out, WallClock clock, GtestFileWriter write) : out_(out), run_(clock), write_(write) {}

  void on_event(const Event& event) override {
    if (!run_.collect(event)) return;
    write_(out_.buffer(), run_);
    out_.flush();
  }

  bool wants_test_started() const noexcept override { return false; }

 private:
  Output& out_;
  CollectedRun run_;
  GtestFileWriter write_;
};

}  // namespace

void append_gtest_location(std::string& out, std::string_view file, std::uint32_t line) {
  out += file;
  out += ':';
  append_number(out, line);
}

std::string gtest_case_text(const CollectedTest& test) {
  std::string text;
  // A failure, and a skip of the body, as GTEST_SKIP() writes it, at their place.
  if (test.outcome == Outcome::Failed || test.outcome == Outcome::Skipped) {
    append_gtest_location(text, test.failure.file, test.failure.line);
    text += '\n';
    text += test.failure.message;
  } else {
    append_gtest_location(text, test.test->source.file, test.test->source.start_line);
    text += '\n';
    text += skip_reason(*test.test, test.outcome, nullptr);
  }
  return text;
}

std::unique_ptr<Reporter> make_gtest_file_reporter(Output& out, WallClock clock, GtestFileWriter write) {
  return std::make_unique<GtestFileReporter>(out, clock, write);
}

}  // namespace harness
