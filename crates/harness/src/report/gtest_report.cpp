// Collecting a run for GoogleTest's files, and the reporter that writes one.
#include "report/gtest_report.hpp"

#include "text/append.hpp"

namespace harness {
namespace {

class GtestFileReporter final : public Reporter {
 public:
  GtestFileReporter(Output& out, WallClock clock, GtestFileWriter write) : out_(out), clock_(clock), write_(write) {}

  void report(const Event& event) override {
    if (const GtestRun* run = collect(event)) {
      write_(out_.buffer(), *run);
      out_.flush();
    }
  }

  bool wants_test_started() const noexcept override { return false; }

 private:
  // Takes in one event; at RunFinished returns the whole run, otherwise null.
  const GtestRun* collect(const Event& event);

  Output& out_;
  WallClock clock_;
  GtestFileWriter write_;
  GtestRun run_;
};

const GtestRun* GtestFileReporter::collect(const Event& event) {
  if (const auto* started = std::get_if<RunStarted>(&event)) {
    if (started->info) {
      run_.suite = started->info->suite;
      run_.started = started->info->started;
    }
    run_.shuffle_seed = started->shuffle_seed;
    run_.cases.reserve(started->test_count);
  } else if (const auto* finished = std::get_if<TestFinished>(&event)) {
    GtestCase c{finished->test, finished->outcome, {}, 0, {}};
    ++run_.counts[finished->outcome];
    if (finished->failure) c.failure = *finished->failure;
    c.milliseconds = whole_milliseconds(finished->duration);
    // The clock is read only when times are shown, so that a run without them
    // reports the same bytes every time.
    if (ran(finished->outcome) && run_.started != std::chrono::system_clock::time_point{}) {
      c.started = clock_() - std::chrono::duration_cast<std::chrono::system_clock::duration>(finished->duration);
    }
    run_.cases.add(std::move(c));
  } else if (const auto* run_finished = std::get_if<RunFinished>(&event)) {
    run_.milliseconds = whole_milliseconds(run_finished->duration);
    return &run_;
  }
  return nullptr;
}

}  // namespace

void append_gtest_location(std::string& out, std::string_view file, std::uint32_t line) {
  out += file;
  out += ':';
  append_number(out, line);
}

std::string gtest_case_text(const GtestCase& c) {
  std::string text;
  if (c.outcome == Outcome::Failed) {
    append_gtest_location(text, c.failure.file, c.failure.line);
    text += '\n';
    text += c.failure.message;
  } else {
    append_gtest_location(text, c.test->source.file, c.test->source.start_line);
    text += "\nnot run";
  }
  return text;
}

std::unique_ptr<Reporter> make_gtest_file_reporter(Output& out, WallClock clock, GtestFileWriter write) {
  return std::make_unique<GtestFileReporter>(out, clock, write);
}

}  // namespace harness
