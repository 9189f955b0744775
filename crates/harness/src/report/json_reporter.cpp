// The machine-readable report: one JSON object per line, one line per event.
#include "report/format_reporters.hpp"
#include "report/outcome_words.hpp"
#include "report/report_sink.hpp"
#include "report/streaming_reporter.hpp"
#include "select/tags.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

class JsonReporter final : public StreamingReporter<JsonReporter> {
 public:
  explicit JsonReporter(Output& out) : StreamingReporter(out) {}

  // The running tests failed, the rest not run, the summary with "cut_short".
  void report_cut_short(const RunCutShort& cut) noexcept override {
    // This can run in a signal handler, where the buffer cannot grow, so everything goes through
    // an OutputSink and nothing through append() as in on().
    OutputSink sink{out_};
    for (const UnfinishedTest& test : cut.running) {
      test_fields(sink, json_events[Outcome::Failed], *test.test, test.duration);
      // A test still running has no failure of its own: it takes the run's message, the place
      // where the test starts in its source, and the kind Crashed.
      failure_fields(sink, cut.message, test.test->source.file, test.test->source.start_line, FailureKind::Crashed);
      sink.text("}\n");
    }
    for (const TestEntry* test : cut.not_run) {
      test_fields(sink, json_events[Outcome::NotRun], *test, Duration::zero());
      sink.text("}\n");
    }
    // Passing false makes the suite's event "failed" even if no finished test had failed.
    suite_fields(sink, cut.counts, cut.duration, false);
    sink.text(R"(,"cut_short":)");
    sink.escaped(cut.headline, append_json_string);
    sink.text("}\n");
    out_.flush();
  }

 private:
  // The on() overloads are private, and the base calls them.
  friend StreamingReporter;

  // Each event's object, a line of its own.
  void on(const RunStarted& e) {
    std::string& out = out_.buffer();
    append(out, R"({"type":"suite","event":"started","test_count":)", e.test_count);
    if (e.shuffle_seed) append(out, R"(,"shuffle_seed":)", *e.shuffle_seed);
    out += "}\n";
  }

  void on(const TestStarted& e) {
    BufferSink sink{out_};
    name_fields(sink, "started", *e.test);
    sink.text("}\n");
  }

  void on(const TestSlow& e) {
    BufferSink sink{out_};
    name_fields(sink, "slow", *e.test);
    // The sink and append() write to the same buffer, so their calls must stay in the order the
    // fields are to appear.
    append(out_.buffer(), R"(,"limit":)", Shortest{e.limit_seconds});
    if (e.threshold) append(out_.buffer(), R"(,"threshold":)", Shortest{*e.threshold});
    out_.buffer() += "}\n";
  }

  // libtest announces an ignored test too, just before its result, and its
  // readers pair each result with that start.
  void on(const TestFinished& e) {
    BufferSink sink{out_};
    if (e.outcome == Outcome::Ignored) {
      name_fields(sink, "started", *e.test);
      sink.text("}\n");
    }
    test_fields(sink, json_events[e.outcome], *e.test, e.duration);
    if (e.failure) {
      failure_fields(sink, e.failure->message, e.failure->file, e.failure->line, e.failure->kind);
    } else if (e.outcome == Outcome::Ignored && e.test->ignore_message) {
      append(out_.buffer(), R"(,"message":)", JsonString{*e.test->ignore_message});
    }
    if (e.attempts > 1) {
      std::string& out = out_.buffer();
      if (is_flaky(e)) out += R"(,"flaky":true)";
      append(out, R"(,"attempts":)", e.attempts, R"(,"failed_tries":[)");
      for (std::size_t i = 0; i < e.failed_tries.size(); ++i) {
        const Failure& failure = e.failed_tries[i];
        append(out, i == 0 ? "" : ",", R"({"try":)", i + 1);
        failure_fields(sink, failure.message, failure.file, failure.line, failure.kind);
        out += '}';
      }
      out += ']';
    }
    output_fields(e.output.get());
    sink.text("}\n");
  }

  // The suite's closing event holds what no one test wrote, as a test's holds its own.
  void on(const RunFinished& e) {
    BufferSink sink{out_};
    suite_fields(sink, e.counts, e.duration, e.passed());
    output_fields(e.output.get());
    sink.text("}\n");
  }

  // `,"stdout":"...","stderr":"..."`, each unless empty.
  void output_fields(const CapturedOutput* output) {
    if (output && !output->out.empty()) append(out_.buffer(), R"(,"stdout":)", JsonString{output->out});
    if (output && !output->err.empty()) append(out_.buffer(), R"(,"stderr":)", JsonString{output->err});
  }

  // The parts a finished run and one cut short (report_cut_short) share.
  // The event, the name and, for a test with tags, `,"tags":["slow","db"]`.
  template <class Sink>
  static void name_fields(Sink& sink, std::string_view event, const TestEntry& test) {
    sink.text(R"({"type":"test","event":")");
    sink.text(event);
    sink.text(R"(","name":)");
    sink.escaped(test.name, append_json_string);
    // Still true after the loop when the test has no tags, in which case neither bracket is
    // written.
    bool first = true;
    for_each_tag(test.tags, [&](std::string_view tag) {
      sink.text(first ? R"(,"tags":[)" : ",");
      sink.escaped(tag, append_json_string);
      first = false;
    });
    if (!first) sink.text("]");
  }

  template <class Sink>
  static void test_fields(Sink& sink, std::string_view event, const TestEntry& test, Duration duration) {
    name_fields(sink, event, test);
    sink.text(R"(,"exec_time":)");
    sink.seconds(duration, 6);
  }

  template <class Sink>
  static void failure_fields(Sink& sink, std::string_view message, std::string_view file, std::uint32_t line,
                             FailureKind kind) {
    sink.text(R"(,"message":)");
    sink.escaped(message, append_json_string);
    sink.text(R"(,"file":)");
    sink.escaped(file, append_json_string);
    sink.text(R"(,"line":)");
    sink.number(line);
    // A skip's reason, file and line come as a failure's do, with no kind: its event says it.
    if (kind != FailureKind::Failed && kind != FailureKind::Skipped) {
      // Left out for an ordinary failed body, so a reader takes a missing kind on a failed test to
      // mean that.
      sink.text(R"(,"failure_kind":")");
      sink.text(json_failure_kinds[kind]);
      sink.text("\"");
    }
  }

  template <class Sink>
  static void suite_fields(Sink& sink, const Counts& counts, Duration duration, bool ok) {
    sink.text(R"({"type":"suite","event":")");
    sink.text(json_events[ok ? Outcome::Passed : Outcome::Failed]);
    const auto field = [&sink](std::string_view name, std::size_t count) {
      sink.text(name);
      sink.number(count);
    };
    // The leading quote in this name closes the event string opened above, so this field must stay
    // first. With 3 passed and 1 failed the line runs
    // "event":"failed","passed":3,"failed":1,"ignored":0.
    field(R"(","passed":)", counts.passed);
    field(R"(,"failed":)", counts.failed);
    field(R"(,"ignored":)", counts.ignored);
    field(R"(,"measured":)", 0);  // benchmarks, which libtest's readers require the count of
    field(R"(,"filtered_out":)", counts.filtered_out);
    // These three counts appear when above zero, unlike those before them, which are written even
    // as 0.
    if (counts.not_run > 0) field(R"(,"not_run":)", counts.not_run);
    if (counts.skipped > 0) field(R"(,"skipped":)", counts.skipped);
    if (counts.flaky > 0) field(R"(,"flaky":)", counts.flaky);
    sink.text(R"(,"exec_time":)");
    sink.seconds(duration, 6);
  }
};

}  // namespace

std::unique_ptr<Reporter> make_json_reporter(Output& out) { return std::make_unique<JsonReporter>(out); }

}  // namespace harness
