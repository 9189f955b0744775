// A TAP 14 stream (testanything.org), which TAP harnesses such as prove,
// node-tap, tap-parser and meson's TAP protocol read. The plan comes first,
// since a run knows how many tests it reports before any finishes; test points
// are numbered in the order the tests finish.
#include <algorithm>

#include "report/format_reporters.hpp"
#include "report/outcome_words.hpp"
#include "report/report_sink.hpp"
#include "report/streaming_reporter.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// "Bail out! REASON", which ends the stream.
template <class Sink>
void bail_out(Sink& sink, std::string_view reason) {
  sink.text("Bail out!");
  if (!reason.empty()) {
    sink.text(" ");
    sink.escaped(reason, append_tap_text);
  }
  sink.text("\n");
}

class TapReporter final : public StreamingReporter<TapReporter> {
 public:
  TapReporter(Output& out, std::uint32_t version) : StreamingReporter(out), version_(std::min(version, 14u)) {}

  // A failed test point for each running test, then a bail-out: the plan
  // promised test points that will not come.
  void report_cut_short(const RunCutShort& cut) noexcept override {
    OutputSink sink{out_};
    for (const UnfinishedTest& test : cut.running) {
      test_point(sink, Outcome::Failed, *test.test);
      sink.text("\n");
    }
    bail_out(sink, cut.headline);
    out_.flush();
  }

  void run_aborted(std::string_view reason) override {
    BufferSink sink{out_};
    bail_out(sink, reason);
    out_.flush();
  }

 private:
  friend StreamingReporter;

  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    if (version_ >= 13) append(out, "TAP version ", version_, '\n');
    out += "1..";
    append_number(out, e.test_count);
    out += '\n';
  }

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
    BufferSink sink{out_};
    test_point(sink, e.outcome, *e.test);
    std::string& out = out_.buffer();
    if (!ran(e.outcome)) {
      out += " # SKIP ";
      append_tap_text(out, skip_reason(*e.test, e.outcome, e.failure));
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

  // The next test point, up to its directive: "not ok 3 - NAME".
  template <class Sink>
  void test_point(Sink& sink, Outcome outcome, const TestEntry& test) {
    sink.text(tap_points[outcome]);
    sink.text(" ");
    sink.number(++number_);
    sink.text(" - ");
    sink.escaped(test.name, append_tap_text);
  }

  std::uint32_t version_;
  std::size_t number_ = 0;
};

}  // namespace

std::unique_ptr<Reporter> make_tap_reporter(Output& out, std::uint32_t version) {
  return std::make_unique<TapReporter>(out, version);
}

}  // namespace harness
