// A TAP 14 stream (testanything.org), which TAP harnesses such as prove,
// node-tap, tap-parser and meson's TAP protocol read. The plan comes first,
// since a run knows how many tests it reports before any finishes; test points
// are numbered in the order the tests finish.
#include <algorithm>

#include "report/outcome_words.hpp"
#include "report/protocol_reporters.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

class TapReporter final : public Reporter {
 public:
  TapReporter(Output& out, std::uint32_t version) : out_(out), version_(std::min(version, 14u)) {}

  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
    out_.end_event();
  }

  void flush() override { out_.flush(); }

  // A failed test point for each running test, then a bail-out: the plan
  // promised test points that will not come.
  void report_cut_short(const RunCutShort& cut) noexcept override {
    for (const UnfinishedTest& test : cut.running) {
      out_.put("not ok ");
      out_.make_room(24);
      append_number(out_.buffer(), ++number_);
      out_.put(" - ");
      out_.put_formatted(test.test->name, 6, append_tap_text);
      out_.put("\n");
    }
    out_.put("Bail out! ");
    out_.put_formatted(cut.headline, 6, append_tap_text);
    out_.put("\n");
    out_.flush();
  }

  bool wants_test_started() const noexcept override { return false; }

  void run_aborted(std::string_view reason) override { write_tap_bail_out(out_, reason); }

 private:
  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    if (version_ >= 13) append(out, "TAP version ", version_, '\n');
    out += "1..";
    append_number(out, e.test_count);
    out += '\n';
  }

  void on(const TestStarted&) {}

  // A comment, which readers may show and must not count.
  void on(const TestSlow& e) {
    std::string& out = out_.buffer();
    out += "# ";
    append_tap_text(out, e.test->name);
    out += " has been running for over ";
    append_shortest(out, e.limit_seconds);
    out += " s\n";
  }

  void on(const TestFinished& e) {
    std::string& out = out_.buffer();
    out += tap_points[e.outcome];
    out += ' ';
    append_number(out, ++number_);
    out += " - ";
    append_tap_text(out, e.test->name);
    if (!ran(e.outcome)) {
      out += " # SKIP ";
      append_tap_text(out, skip_reason(*e.test, e.outcome));
    }
    out += '\n';
    if (e.outcome == Outcome::Failed) diagnostics(*e.failure, e.output.get());
  }

  void diagnostics(const Failure& failure, const CapturedOutput* output) {
    std::string& out = out_.buffer();
    out += "  ---\n  message: ";
    append_yaml_string(out, failure.message);
    out += "\n  severity: fail\n  at:\n    file: ";
    append_yaml_string(out, failure.file);
    out += "\n    line: ";
    append_number(out, failure.line);
    out += '\n';
    if (output && !output->out.empty()) {
      out += "  stdout: ";
      append_yaml_string(out, output->out);
      out += '\n';
    }
    if (output && !output->err.empty()) {
      out += "  stderr: ";
      append_yaml_string(out, output->err);
      out += '\n';
    }
    out += "  ...\n";
  }

  void on(const RunFinished&) { out_.flush(); }

  Output& out_;
  std::uint32_t version_;
  std::size_t number_ = 0;
};

}  // namespace

std::unique_ptr<Reporter> make_tap_reporter(Output& out, std::uint32_t version) {
  return std::make_unique<TapReporter>(out, version);
}

void write_tap_bail_out(Output& out, std::string_view reason) {
  std::string& text = out.buffer();
  text += "Bail out!";
  if (!reason.empty()) {
    text += ' ';
    append_tap_text(text, reason);
  }
  text += '\n';
  out.flush();
}

}  // namespace harness
