// The JUnit XML report, in the shape CI servers read: one <testsuites> holding
// one <testsuite> for the executable, a <testcase> per selected test. It is
// written whole when the run finishes, since the suite's counts come first.
#include <memory>
#include <type_traits>
#include <vector>

#include "report/format_reporters.hpp"
#include "report/name_order.hpp"
#include "report/outcome_words.hpp"
#include "report/report_sink.hpp"
#include "report/timestamps.hpp"
#include "select/tags.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

class JunitReporter final : public Reporter {
 public:
  explicit JunitReporter(Output& out) : out_(out) {}

  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
  }

  bool wants_test_started() const noexcept override { return false; }

  // The cases so far, the running ones as errors, the rest skipped as not run.
  void report_cut_short(const RunCutShort& cut) noexcept override {
    const std::size_t tests = cases_.size() + cut.running.size() + cut.not_run.size();
    OutputSink sink{out_};
    write_document(sink, {tests, failures_, errors_ + cut.running.size(), skipped_ + cut.not_run.size(), cut.duration},
                   [&] {
                     for (const UnfinishedTest& test : cut.running) {
                       test_case(sink, *test.test, Outcome::Failed, test.duration);
                       failure(sink, junit_failure_elements[FailureKind::Crashed], cut.message,
                               junit_failure_types[FailureKind::Crashed], test.test->source.file,
                               test.test->source.start_line);
                       sink.text("    </testcase>\n");
                     }
                     for (const TestEntry* test : cut.not_run) {
                       test_case(sink, *test, Outcome::NotRun, Duration::zero());
                       sink.text("    </testcase>\n");
                     }
                   });
  }

 private:
  // A case rendered when its test finished, in rendered_, but for its
  // captured output: that is kept as the run's capture budget counts it, and
  // written with the document.
  struct Case {
    std::string_view name;
    std::size_t offset;
    std::size_t length;
    bool open;                                     // the output and </testcase> follow
    std::shared_ptr<const CapturedOutput> output;  // may be null
  };

  struct SuiteCounts {
    std::size_t tests, failures, errors, skipped;
    Duration duration;
  };

  void on(const RunStarted& e) {
    seed_ = e.shuffle_seed;
    if (e.info) info_ = *e.info;
    cases_.reserve(e.test_count);
    // What the document's head holds besides the counts, known from the start.
    // Consumers merge reports by suite name, so each partition's suite has its
    // own, named as Bazel names a shard's; the class name stays the executable's.
    std::string suite(info_.suite);
    if (info_.selection && info_.selection->partition) {
      append(suite, "_shard_", info_.selection->partition->first, '/', info_.selection->partition->second);
    }
    append(suite_name_, XmlAttribute{"name", suite});
    append(suite_rest_, " timestamp=\"", Timestamp{info_.started, junit_timestamp}, '"',
           XmlAttribute{"hostname", info_.hostname}, ">\n");
    properties();
  }
  void on(const TestStarted&) {}
  void on(const TestSlow&) {}

  void on(const TestFinished& e) {
    const std::size_t offset = rendered_.size();
    TextSink sink{rendered_};
    const Failure* failure_of = e.failure;
    const bool has_output = e.output && (!e.output->out.empty() || !e.output->err.empty());
    const bool open = test_case(sink, *e.test, e.outcome, e.duration, has_output || !e.failed_tries.empty());
    // Retried tests as Maven Surefire records them: a flaky one passes with a
    // <flakyFailure> per failed try; one that failed every try has its first
    // failure, then a <rerunFailure> per retry. Errors likewise.
    std::span<const Failure> reruns = e.failed_tries;
    if (open && failure_of != nullptr) {
      if (!reruns.empty()) {
        failure_of = &reruns.front();
        reruns = reruns.subspan(1);
      }
      ++(failure_of->kind == FailureKind::Failed ? failures_ : errors_);
      failure(sink, junit_failure_elements[failure_of->kind], failure_of->message,
              junit_failure_types[failure_of->kind], failure_of->file, failure_of->line);
    }
    if (open && (e.outcome == Outcome::Passed || e.outcome == Outcome::Failed)) {
      const auto& elements = e.outcome == Outcome::Passed ? junit_flaky_elements : junit_rerun_elements;
      const auto attempt = [&](const Failure& tried) {
        failure(sink, elements[tried.kind], tried.message, junit_failure_types[tried.kind], tried.file, tried.line);
      };
      for (const Failure& tried : reruns) attempt(tried);
      if (failure_of != nullptr && failure_of != e.failure) attempt(*e.failure);
    }
    if (e.outcome == Outcome::Ignored || e.outcome == Outcome::NotRun) ++skipped_;
    cases_.add({e.test->name, offset, rendered_.size() - offset, open, has_output ? e.output : nullptr});
  }

  void on(const RunFinished& e) {
    TextSink sink{out_.buffer()};
    write_document(sink, {cases_.size(), failures_, errors_, skipped_, e.duration}, [] {});
  }

  // The document, with the cases rendered so far in name order, then what
  // `more_cases` writes. With an OutputSink it allocates nothing.
  template <class Sink, class MoreCases>
  void write_document(Sink& sink, const SuiteCounts& counts, MoreCases more_cases) noexcept {
    // The same counts open <testsuites> and its one <testsuite>, less the
    // skipped one on <testsuites>, which Jenkins' JUnit schema refuses there.
    const auto suite_counts = [&](bool with_skipped) {
      const std::pair<std::string_view, std::size_t> fields[] = {{" tests=\"", counts.tests},
                                                                 {"\" failures=\"", counts.failures},
                                                                 {"\" errors=\"", counts.errors}};
      for (const auto& [field, count] : fields) {
        sink.text(field);
        sink.number(count);
      }
      if (with_skipped) {
        sink.text("\" skipped=\"");
        sink.number(counts.skipped);
      }
      sink.text("\" time=\"");
      sink.seconds(counts.duration, 3);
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
    for (const Case& c : cases_.in_order()) {
      sink.text(std::string_view(rendered_).substr(c.offset, c.length));
      if (!c.open) continue;
      if (c.output) {
        const auto stream = [&sink](std::string_view element, const std::string& text) {
          if (text.empty()) return;
          sink.text("      <");
          sink.text(element);
          sink.text(">");
          sink.escaped(text, append_xml_text);
          sink.text("</");
          sink.text(element);
          sink.text(">\n");
        };
        stream("system-out", c.output->out);
        stream("system-err", c.output->err);
      }
      sink.text("    </testcase>\n");
      // Written as it goes: the cases' output together may be large.
      if constexpr (std::is_same_v<Sink, TextSink>) out_.end_event();
    }
    more_cases();
    sink.text("  </testsuite>\n</testsuites>\n");
    out_.flush();
  }

  void properties() {
    std::vector<std::pair<std::string_view, std::string>> list;
    if (seed_) {
      std::string seed;
      append(seed, *seed_);
      list.emplace_back("shuffle_seed", std::move(seed));
    }
    if (info_.selection) {
      const Selection& selection = *info_.selection;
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

  // The <testcase> start tag, its tags as properties "tag", and for a test
  // that is not simply passed (or `has_output`) its <skipped/>; true when the
  // element is left open for more, false when it was closed at once.
  template <class Sink>
  bool test_case(Sink& sink, const TestEntry& test, Outcome outcome, Duration duration, bool has_output = false) {
    sink.text("    <testcase name=");
    sink.escaped(test.name, append_xml_attribute);
    sink.text(" classname=");
    sink.escaped(info_.suite, append_xml_attribute);
    sink.text(" time=\"");
    sink.seconds(duration, 3);
    sink.text("\"");
    if (outcome == Outcome::Passed && !has_output && !has_tags(test.tags)) {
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
    // A failed test's failure the caller adds.
    if (!ran(outcome)) {
      sink.text("      <skipped message=");
      sink.escaped(skip_reason(test, outcome), append_xml_attribute);
      sink.text("/>\n");
    }
    return true;
  }

  // <failure> or <error>, as `element` says.
  template <class Sink>
  static void failure(Sink& sink, std::string_view element, std::string_view message, std::string_view type,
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

  Output& out_;
  std::optional<std::uint64_t> seed_;
  RunInfo info_;
  std::string suite_name_;                // ` name="SUITE"`, or for a partition ` name="SUITE_shard_K/N"`
  std::string suite_rest_;                // ` timestamp="..." hostname="...">` and a newline
  std::string properties_;                // <properties> when there are any
  std::string rendered_;                  // the finished cases' <testcase> elements, in the order they finished
  NameOrdered<Case, &Case::name> cases_;  // where each is in rendered_
  std::size_t failures_ = 0;
  std::size_t errors_ = 0;
  std::size_t skipped_ = 0;
};

}  // namespace

std::unique_ptr<Reporter> make_junit_reporter(Output& out) { return std::make_unique<JunitReporter>(out); }

}  // namespace harness
