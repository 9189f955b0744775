// A TAP 14 stream (testanything.org), which TAP harnesses such as prove,
// node-tap, tap-parser and meson's TAP protocol read. The plan comes first,
// since a run knows how many tests it reports before any finishes. A test
// point's number is its test's place in the plan, whichever test finishes
// first: readers such as meson name each test by its point ("3 - NAME"), and
// such a name must stay the same from run to run. A point that finishes
// before the ones above it waits for them, as TAP readers take the numbers in
// sequence.
#include <algorithm>
#include <string>
#include <vector>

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

  // The points still waiting and a failed one for each running test, in
  // plan order, then a bail-out: the plan promised test points that will not
  // come.
  void report_cut_short(const RunCutShort& cut) noexcept override {
    OutputSink sink{out_};
    const auto running = [&cut](const TestEntry* test) {
      return std::ranges::any_of(cut.running, [test](const UnfinishedTest& t) { return t.test == test; });
    };
    if (plan_.empty()) {
      for (const UnfinishedTest& test : cut.running) {
        test_point(sink, Outcome::Failed, *test.test, ++number_);
        sink.text("\n");
      }
    }
    for (std::size_t index = next_; index < plan_.size(); ++index) {
      if (!waiting_[index].empty()) {
        sink.text(waiting_[index]);
      } else if (running(plan_[index].test)) {
        test_point(sink, Outcome::Failed, *plan_[index].test, index + 1);
        sink.text("\n");
      }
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
    plan_ = e.tests;
    by_entry_.clear();
    by_entry_.reserve(plan_.size());
    for (std::size_t index = 0; index < plan_.size(); ++index) by_entry_.emplace_back(plan_[index].test, index);
    std::ranges::sort(by_entry_);
    waiting_.assign(plan_.size(), std::string());
    next_ = 0;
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
    const auto found = std::ranges::lower_bound(by_entry_, e.test, {},
                                                &std::pair<const TestEntry*, std::size_t>::first);
    if (found == by_entry_.end() || found->first != e.test) {
      point(out_.buffer(), e, ++number_);
      return;
    }
    const std::size_t index = found->second;
    if (index != next_) {
      point(waiting_[index], e, index + 1);
      return;
    }
    point(out_.buffer(), e, index + 1);
    // The points that waited for this one.
    for (++next_; next_ < waiting_.size() && !waiting_[next_].empty(); ++next_) {
      out_.buffer() += waiting_[next_];
      std::string().swap(waiting_[next_]);
    }
  }

  // The test point of `e` numbered `number`, with its directive and diagnostics.
  static void point(std::string& out, const TestFinished& e, std::size_t number) {
    TextSink sink{out};
    test_point(sink, e.outcome, *e.test, number);
    if (!ran(e.outcome)) {
      out += " # SKIP ";
      append_tap_text(out, skip_reason(*e.test, e.outcome, e.failure));
    }
    out += '\n';
    if (e.outcome == Outcome::Failed) diagnostics(out, *e.failure, e.output.get());
  }

  static void diagnostics(std::string& out, const Failure& failure, const CapturedOutput* output) {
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

  // What no one test wrote, as comments, which TAP's readers show or pass over.
  void on(const RunFinished& e) {
    if (e.output) {
      std::string& out = out_.buffer();
      for (const auto& [name, text] : {std::pair{"stdout", &e.output->out}, std::pair{"stderr", &e.output->err}}) {
        if (text->empty()) continue;
        append(out, "# output of no single test, ", name, ":\n");
        // A line each, kept on it as a test point's text is.
        for (std::string_view rest = *text; !rest.empty();) {
          const std::size_t end = std::min(rest.find('\n'), rest.size());
          out += "# ";
          append_tap_text(out, rest.substr(0, end));
          out += '\n';
          rest.remove_prefix(std::min(end + 1, rest.size()));
        }
      }
    }
    out_.flush();
  }

  // A test point, up to its directive: "not ok 3 - NAME".
  template <class Sink>
  static void test_point(Sink& sink, Outcome outcome, const TestEntry& test, std::size_t number) {
    sink.text(tap_points[outcome]);
    sink.text(" ");
    sink.number(number);
    sink.text(" - ");
    sink.escaped(test.name, append_tap_text);
  }

  std::uint32_t version_;
  std::span<const PlannedTest> plan_;
  std::vector<std::pair<const TestEntry*, std::size_t>> by_entry_;  // each planned test's place, by its entry
  std::vector<std::string> waiting_;  // by place: the points finished before those above them
  std::size_t next_ = 0;              // the place of the next point to write
  std::size_t number_ = 0;            // the last number of a run that gave no plan: in the order tests finish
};

}  // namespace

std::unique_ptr<Reporter> make_tap_reporter(Output& out, std::uint32_t version) {
  return std::make_unique<TapReporter>(out, version);
}

}  // namespace harness
