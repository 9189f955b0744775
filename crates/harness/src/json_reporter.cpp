// The machine-readable report: one JSON object per line, one line per event.

#include "append.hpp"
#include "escape.hpp"
#include "format_reporters.hpp"

namespace harness {
namespace {

// The names go into the JSON unescaped, between quotes that the caller writes, so they must stay
// free of characters that JSON escapes.
std::string_view event_name(Outcome outcome) noexcept {
  switch (outcome) {
    case Outcome::Passed: return "ok";
    case Outcome::Failed: return "failed";
    case Outcome::Ignored: return "ignored";
    case Outcome::NotRun: return "not_run";
  }
  return "failed";
}

std::string_view kind_name(FailureKind kind) noexcept {
  switch (kind) {
    case FailureKind::Failed: return "failed";
    case FailureKind::Crashed: return "crashed";
    case FailureKind::TimedOut: return "timed_out";
  }
  return "failed";
}

// Each on() overload appends one object without its closing brace, which lets it add optional
// members last; report() then closes the object and ends the line.
class JsonReporter final : public Reporter {
 public:
  explicit JsonReporter(Output& out) : out_(out) {}

  void report(const Event& event) override {
    // The overload is chosen by the event's type, so a new alternative in Event needs an on() here
    // to compile.
    std::visit([this](const auto& e) { on(e); }, event);
    out_.buffer() += "}\n";
    // Comes after the newline, so that a flush made here ends on a whole line.
    out_.end_event();
  }

  void flush() override { out_.flush(); }

 private:
  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    append(out, R"({"type":"suite","event":"started","test_count":)", e.test_count);
    if (e.shuffle_seed) append(out, R"(,"shuffle_seed":)", *e.shuffle_seed);
  }

  void on(const TestStarted& e) {
    append(out_.buffer(), R"({"type":"test","event":"started","name":)", JsonString{e.test->name});
  }

  void on(const TestSlow& e) {
    append(out_.buffer(), R"({"type":"test","event":"slow","name":)", JsonString{e.test->name}, R"(,"limit":)",
           Shortest{e.limit_seconds});
  }

  void on(const TestFinished& e) {
    std::string& out = out_.buffer();
    append(out, R"({"type":"test","event":")", event_name(e.outcome), R"(","name":)", JsonString{e.test->name},
           R"(,"exec_time":)", Seconds{e.duration, 6});
    if (e.failure) {
      append(out, R"(,"message":)", JsonString{e.failure->message}, R"(,"file":)", JsonString{e.failure->file},
             R"(,"line":)", e.failure->line);
      // A plain failure carries no "failure_kind", so a reader takes its absence to mean an
      // ordinary failed test.
      if (e.failure->kind != FailureKind::Failed) {
        append(out, R"(,"failure_kind":")", kind_name(e.failure->kind), '"');
      }
    } else if (e.outcome == Outcome::Ignored && e.test->ignore_message) {
      // Shares the "message" key with a failure; being the else branch, it cannot write the key
      // twice in one object.
      append(out, R"(,"message":)", JsonString{*e.test->ignore_message});
    }
    // A stream that captured nothing is left out rather than written as an empty string.
    if (e.output && !e.output->out.empty()) append(out, R"(,"stdout":)", JsonString{e.output->out});
    if (e.output && !e.output->err.empty()) append(out, R"(,"stderr":)", JsonString{e.output->err});
  }

  void on(const RunFinished& e) {
    std::string& out = out_.buffer();
    // Only failures decide the event: 3 passed, 0 failed and 2 not run is still "ok", with
    // "not_run":2 added below.
    append(out, R"({"type":"suite","event":")", e.counts.failed == 0 ? "ok" : "failed", R"(","passed":)",
           e.counts.passed, R"(,"failed":)", e.counts.failed, R"(,"ignored":)", e.counts.ignored,
           R"(,"filtered_out":)", e.counts.filtered_out);
    if (e.counts.not_run > 0) append(out, R"(,"not_run":)", e.counts.not_run);
    append(out, R"(,"exec_time":)", Seconds{e.duration, 6});
  }

  Output& out_;
};

}  // namespace

std::unique_ptr<Reporter> make_json_reporter(Output& out) { return std::make_unique<JsonReporter>(out); }

}  // namespace harness
