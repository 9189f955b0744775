// The machine-readable report: one JSON object per line, one line per event.

#include "escape.hpp"
#include "append.hpp"
#include "reporters.hpp"

namespace harness {
namespace {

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
    case FailureKind::Interrupted: return "interrupted";
  }
  return "failed";
}

class JsonReporter final : public Reporter {
 public:
  explicit JsonReporter(Output& out) : out_(out) {}

  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
    out_.buffer() += "}\n";
    out_.end_event();
  }

 private:
  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    out += R"({"type":"suite","event":"started","test_count":)";
    append_number(out, e.test_count);
    if (e.shuffle_seed) {
      out += R"(,"shuffle_seed":)";
      append_number(out, *e.shuffle_seed);
    }
  }

  void on(const TestStarted& e) {
    std::string& out = out_.buffer();
    out += R"({"type":"test","event":"started","name":)";
    append_json_string(out, e.test->name);
  }

  void on(const TestSlow& e) {
    std::string& out = out_.buffer();
    out += R"({"type":"test","event":"slow","name":)";
    append_json_string(out, e.test->name);
    out += R"(,"limit":)";
    append_shortest(out, e.limit_seconds);
  }

  void on(const TestFinished& e) {
    std::string& out = out_.buffer();
    out += R"({"type":"test","event":")";
    out += event_name(e.outcome);
    out += R"(","name":)";
    append_json_string(out, e.test->name);
    out += R"(,"exec_time":)";
    append_seconds(out, e.duration, 6);
    if (e.failure) {
      out += R"(,"message":)";
      append_json_string(out, e.failure->message);
      out += R"(,"file":)";
      append_json_string(out, e.failure->file);
      out += R"(,"line":)";
      append_number(out, e.failure->line);
      if (e.failure->kind != FailureKind::Failed) {
        out += R"(,"failure_kind":")";
        out += kind_name(e.failure->kind);
        out += '"';
      }
    } else if (e.outcome == Outcome::Ignored && e.test->ignore_message) {
      out += R"(,"message":)";
      append_json_string(out, *e.test->ignore_message);
    }
    if (e.output && !e.output->out.empty()) {
      out += R"(,"stdout":)";
      append_json_string(out, e.output->out);
    }
    if (e.output && !e.output->err.empty()) {
      out += R"(,"stderr":)";
      append_json_string(out, e.output->err);
    }
  }

  void on(const RunFinished& e) {
    std::string& out = out_.buffer();
    out += R"({"type":"suite","event":")";
    out += e.counts.failed == 0 ? "ok" : "failed";
    out += R"(","passed":)";
    append_number(out, e.counts.passed);
    out += R"(,"failed":)";
    append_number(out, e.counts.failed);
    out += R"(,"ignored":)";
    append_number(out, e.counts.ignored);
    out += R"(,"filtered_out":)";
    append_number(out, e.counts.filtered_out);
    if (e.counts.not_run > 0) {
      out += R"(,"not_run":)";
      append_number(out, e.counts.not_run);
    }
    out += R"(,"exec_time":)";
    append_seconds(out, e.duration, 6);
  }

  Output& out_;
};

}  // namespace

std::unique_ptr<Reporter> make_json_reporter(Output& out) { return std::make_unique<JsonReporter>(out); }

}  // namespace harness
