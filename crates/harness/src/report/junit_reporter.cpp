// The JUnit XML report, in the shape CI servers read: one <testsuites> holding
// one <testsuite> for the executable, a <testcase> per selected test. It is
// written whole when the run finishes, since the suite's counts come first,
// from the run collected as it went (collected_run.hpp).
#include <algorithm>
#include <memory>
#include <vector>

#include "report/collected_run.hpp"
#include "report/format_reporters.hpp"
#include "report/outcome_words.hpp"
#include "report/report_sink.hpp"
#include "report/timestamps.hpp"
#include "select/tags.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// The failure a failed test's case gives first, as Maven Surefire records a
// retried test: its first try's, the later ones following as reruns.
const Failure& first_failure(const CollectedTest& test) {
  return test.failed_tries.empty() ? test.failure : test.failed_tries.front();
}

// <failure> or <error>, or a retry's, as `element` says.
template <class Sink>
void failure(Sink& sink, std::string_view element, std::string_view message, std::string_view type,
             std::string_view file, std::uint32_t line) {
  sink.text("      <");
  sink.text(element);
  sink.text(" message=");
  sink.escaped(message, append_xml_attribute);
  sink.text(" type=");
  sink.escaped(type, append_xml_attribute);
  sink.text(">");
  located_message(sink, file, line, message, append_xml_text, append_xml_text);
  sink.text("</");
  sink.text(element);
  sink.text(">\n");
}

// `f` in the element `elements` give its kind.
template <class Sink>
void failure(Sink& sink, const ByFailureKind<std::string_view>& elements, const Failure& f) {
  failure(sink, elements[f.kind], f.message, junit_failure_types[f.kind], f.file, f.line);
}

// The most of a test's output that a report cut short is sure to hold.
constexpr std::size_t cut_short_output_room = std::size_t{64} * 1024;

class JunitReporter final : public Reporter {
 public:
  explicit JunitReporter(Output& out) : out_(out) {}

  void on_event(const Event& event) override {
    const bool whole = run_.collect(event);
    if (std::holds_alternative<RunStarted>(event)) head();
    if (const auto* finished = std::get_if<TestFinished>(&event)) hold_room_for(*finished);
    if (!whole) return;
    BufferSink sink{out_};
    write_document(sink, run_.duration());
  }

  bool wants_test_started() const noexcept override { return false; }

  // The cases so far, the running ones as errors, the rest skipped as not run.
  void report_cut_short(const RunCutShort& cut) noexcept override {
    OutputSink sink{out_};
    write_document(sink, cut.duration, cut.running, cut.not_run, cut.message);
  }

 private:
  // What the document's head holds besides the counts, known from the start.
  // Consumers merge reports by suite name, so each partition's suite has its
  // own, named as Bazel names a shard's; the class name stays the executable's.
  void head() {
    const RunInfo& info = run_.info();
    std::string suite(info.suite);
    if (info.selection && info.selection->partition) {
      append(suite, "_shard_", info.selection->partition->first, '/', info.selection->partition->second);
    }
    append(suite_name_, XmlAttribute{"name", suite});
    append(suite_rest_, " timestamp=\"", Timestamp{info.started, junit_timestamp}, '"',
           XmlAttribute{"hostname", info.hostname}, ">\n");
    properties();
  }

  // A report cut short is written in a signal handler, which cannot make the
  // buffer larger and cuts a text whose escaped form does not fit in it
  // (OutputSink): the buffer, which holds nothing until the document is
  // written, is kept large enough for the longest text a finished test has.
  // A test's output is held room for up to cut_short_output_room; more is cut.
  void hold_room_for(const TestFinished& e) {
    std::size_t longest = std::max(
        {e.test->name.size(), e.test->tags.size(), skip_reason(*e.test, e.outcome, e.failure).size()});
    if (e.output)
      longest = std::max(longest,
                         std::min(std::max(e.output->out.size(), e.output->err.size()), cut_short_output_room));
    const auto hold = [&longest](const Failure& f) { longest = std::max({longest, f.message.size(), f.file.size()}); };
    if (e.failure) hold(*e.failure);
    for (const Failure& tried : e.failed_tries) hold(tried);
    out_.buffer().reserve(OutputSink::escaped_room(longest));
  }

  // The document, with the tests collected so far, then those `running`
  // when the run was cut short, failed with `message`, and those it left
  // `not_run`. With an OutputSink it allocates nothing.
  template <class Sink>
  void write_document(Sink& sink, Duration duration, std::span<const UnfinishedTest> running = {},
                      std::span<const TestEntry* const> not_run = {}, std::string_view message = {}) noexcept {
    const std::span<const CollectedTest> tests = run_.tests();
    std::size_t failures = 0;
    std::size_t errors = running.size();
    for (const CollectedTest& test : tests) {
      if (test.outcome == Outcome::Failed) ++(first_failure(test).kind == FailureKind::Failed ? failures : errors);
    }
    // The same counts open <testsuites> and its one <testsuite>, less the
    // skipped one on <testsuites>, which Jenkins' JUnit schema refuses there.
    const auto suite_counts = [&](bool with_skipped) {
      const std::pair<std::string_view, std::size_t> fields[] = {
          {" tests=\"", tests.size() + running.size() + not_run.size()},
          {"\" failures=\"", failures},
          {"\" errors=\"", errors},
          {"\" skipped=\"", run_.counts().ignored + run_.counts().not_run + run_.counts().skipped + not_run.size()}};
      for (const auto& [field, count] : std::span(fields).first(with_skipped ? 4 : 3)) {
        sink.text(field);
        sink.number(count);
      }
      sink.text("\" time=\"");
      sink.seconds(duration, 3);
      sink.text("\"");
    };
    sink.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites");
    sink.text(suite_name_);
    suite_counts(false);
    sink.text(">\n  <testsuite");
    sink.text(suite_name_);
    suite_counts(true);
    sink.text(suite_rest_);
    sink.text(properties_);
    for (const CollectedTest& test : tests) {
      test_case(sink, test);
      sink.end_piece();  // the cases' output together may be large
    }
    for (const UnfinishedTest& test : running) {
      case_start(sink, *test.test, Outcome::Failed, test.duration);
      failure(sink, junit_failure_elements[FailureKind::Crashed], message, junit_failure_types[FailureKind::Crashed],
              test.test->source.file, test.test->source.start_line);
      sink.text("    </testcase>\n");
    }
    for (const TestEntry* test : not_run) {
      case_start(sink, *test, Outcome::NotRun, Duration::zero());
      sink.text("    </testcase>\n");
    }
    // What no one test wrote, the suite's own.
    if (run_.output() != nullptr) output_elements(sink, "    ", *run_.output());
    sink.text("  </testsuite>\n</testsuites>\n");
    out_.flush();
  }

  void properties() {
    std::vector<std::pair<std::string_view, std::string>> list;
    if (run_.shuffle_seed()) {
      std::string seed;
      append(seed, *run_.shuffle_seed());
      list.emplace_back("shuffle_seed", std::move(seed));
    }
    if (run_.info().selection) {
      const Selection& selection = *run_.info().selection;
      for (const std::string& filter : selection.filters) list.emplace_back("filter", filter);
      for (const std::string& tag : selection.filter_tags) list.emplace_back("filter", "tag:" + tag);
      if (selection.exact) list.emplace_back("exact", "true");
      for (const std::string& tag : selection.required_tags) list.emplace_back("tag", tag);
      for (const std::string& skip : selection.skips) list.emplace_back("skip", skip);
      if (selection.partition) {
        std::string partition;
        append(partition, selection.partition->first, '/', selection.partition->second);
        list.emplace_back("partition", std::move(partition));
      }
    }
    if (list.empty()) return;
    properties_ += "    <properties>\n";
    for (const auto& [name, value] : list) {
      append(properties_, "      <property", XmlAttribute{"name", name}, XmlAttribute{"value", value}, "/>\n");
    }
    properties_ += "    </properties>\n";
  }

  // A finished test's <testcase>. Retried tests as Maven Surefire records
  // them: a flaky one passes with a <flakyFailure> per failed try; one that
  // failed every try has its first failure, then a <rerunFailure> per retry.
  // Errors likewise.
  template <class Sink>
  void test_case(Sink& sink, const CollectedTest& test) {
    if (!case_start(sink, *test.test, test.outcome, test.duration, test.output || !test.failed_tries.empty(),
                    &test.failure)) {
      return;
    }
    if (test.outcome == Outcome::Failed) failure(sink, junit_failure_elements, first_failure(test));
    if (ran(test.outcome) && !test.failed_tries.empty()) {
      const bool flaky = test.outcome == Outcome::Passed;
      const auto& elements = flaky ? junit_flaky_elements : junit_rerun_elements;
      for (const Failure& tried : std::span(test.failed_tries).subspan(flaky ? 0 : 1)) failure(sink, elements, tried);
      if (!flaky) failure(sink, elements, test.failure);
    }
    if (test.output) output_elements(sink, "      ", *test.output);
    sink.text("    </testcase>\n");
  }

  // `output` as <system-out> and <system-err>, each indented by `indent`, unless empty.
  template <class Sink>
  static void output_elements(Sink& sink, std::string_view indent, const CapturedOutput& output) {
    for (const auto& [element, text] : {std::pair{"system-out", &output.out}, std::pair{"system-err", &output.err}}) {
      if (text->empty()) continue;
      sink.text(indent);
      sink.text("<");
      sink.text(element);
      sink.text(">");
      sink.escaped(*text, append_xml_text);
      sink.text("</");
      sink.text(element);
      sink.text(">\n");
    }
  }

  // The <testcase> start tag, its tags as properties "tag", and for a skipped
  // test its <skipped/>, whose message a skip's `failure` gives; true when the
  // element is left open for more, false when a passed test without tags or
  // `more` closed it at once.
  template <class Sink>
  bool case_start(Sink& sink, const TestEntry& test, Outcome outcome, Duration duration, bool more = false,
                  const Failure* failure = nullptr) {
    sink.text("    <testcase name=");
    sink.escaped(test.name, append_xml_attribute);
    sink.text(" classname=");
    sink.escaped(run_.info().suite, append_xml_attribute);
    sink.text(" time=\"");
    sink.seconds(duration, 3);
    sink.text("\"");
    if (outcome == Outcome::Passed && !more && !has_tags(test.tags)) {
      sink.text("/>\n");
      return false;
    }
    sink.text(">\n");
    bool first = true;
    for_each_tag(test.tags, [&](std::string_view tag) {
      if (first) sink.text("      <properties>\n");
      sink.text("        <property name=\"tag\" value=");
      sink.escaped(tag, append_xml_attribute);
      sink.text("/>\n");
      first = false;
    });
    if (!first) sink.text("      </properties>\n");
    if (!ran(outcome)) {
      sink.text("      <skipped message=");
      sink.escaped(skip_reason(test, outcome, failure), append_xml_attribute);
      sink.text("/>\n");
    }
    return true;
  }

  Output& out_;
  CollectedRun run_{system_wall_clock};
  std::string suite_name_;  // ` name="SUITE"`, or for a partition ` name="SUITE_shard_K/N"`
  std::string suite_rest_;  // ` timestamp="..." hostname="...">` and a newline
  std::string properties_;  // <properties> when there are any
};

}  // namespace

std::unique_ptr<Reporter> make_junit_reporter(Output& out) { return std::make_unique<JunitReporter>(out); }

}  // namespace harness
