// The JUnit XML report, in the shape CI servers read: one <testsuites> holding
// one <testsuite> for the executable, a <testcase> per selected test. It is
// written whole when the run finishes, since the suite's counts come first.
#include <algorithm>
#include <ctime>
#include <vector>

#include "append.hpp"
#include "escape.hpp"
#include "format_reporters.hpp"
#include "tags.hpp"

namespace harness {
namespace {

std::string_view failure_type(FailureKind kind) noexcept {
  switch (kind) {
    case FailureKind::Failed: return "failure";
    case FailureKind::Crashed: return "crash";
    case FailureKind::TimedOut: return "timeout";
    case FailureKind::Interrupted: return "interrupted";
  }
  return "failure";
}

// `time` as ISO 8601 in UTC, to the second, without a zone designator (the
// form the common JUnit schemas accept).
struct Timestamp {
  std::chrono::system_clock::time_point time;
  void append_to(std::string& out) const {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    out.append(text, length);
  }
};

class JunitReporter final : public Reporter {
 public:
  explicit JunitReporter(Output& out) : out_(out) {}

  void report(const Event& event) override {
    std::visit([this](const auto& e) { on(e); }, event);
  }

  bool wants_test_started() const noexcept override { return false; }

 private:
  struct Case {
    const TestEntry* test;
    Outcome outcome;
    Failure failure;
    std::shared_ptr<const CapturedOutput> output;  // may be null
    Duration duration;
  };

  void on(const RunStarted& e) {
    seed_ = e.shuffle_seed;
    if (e.info) info_ = *e.info;
    suite_ = info_.suite;
    // Consumers merge reports by suite name, so each partition's suite has its
    // own, named as Bazel names a shard's; the class name stays the executable's.
    if (info_.selection && info_.selection->partition) {
      suite_ += "_shard_";
      append_number(suite_, info_.selection->partition->first);
      suite_ += '/';
      append_number(suite_, info_.selection->partition->second);
    }
    cases_.reserve(e.test_count);
  }
  void on(const TestStarted&) {}
  void on(const TestSlow&) {}

  void on(const TestFinished& e) {
    cases_.push_back({e.test, e.outcome, e.failure ? *e.failure : Failure{}, e.output, e.duration});
  }

  void on(const RunFinished& e) {
    // Threads finish in any order; the report does not depend on it.
    std::ranges::sort(cases_, {}, [](const Case& c) { return c.test->name; });
    std::size_t errors = 0;
    for (const Case& c : cases_) {
      if (c.outcome == Outcome::Failed && c.failure.kind != FailureKind::Failed) ++errors;
    }
    const std::size_t failures = e.counts.failed - errors;
    const std::size_t skipped = e.counts.ignored + e.counts.not_run;

    // The same counts open <testsuites> and its one <testsuite>, less the
    // skipped one on <testsuites>, which Jenkins' JUnit schema refuses there.
    std::string counts;
    append(counts, " tests=\"", cases_.size(), "\" failures=\"", failures, "\" errors=\"", errors, '"');
    std::string time;
    append(time, " time=\"", Seconds{e.duration, 3}, '"');
    std::string& out = out_.buffer();
    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites", XmlAttribute{"name", suite_}, counts, time,
           ">\n  <testsuite", XmlAttribute{"name", suite_}, counts, " skipped=\"", skipped, '"', time, " timestamp=\"",
           Timestamp{info_.started}, '"', XmlAttribute{"hostname", info_.hostname}, ">\n");
    properties();
    for (const Case& c : cases_) {
      test_case(c);
      out_.end_event();  // written as it goes: the cases' output together may be large
    }
    out += "  </testsuite>\n</testsuites>\n";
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
    std::string& out = out_.buffer();
    out += "    <properties>\n";
    for (const auto& [name, value] : list) {
      append(out, "      <property", XmlAttribute{"name", name}, XmlAttribute{"value", value}, "/>\n");
    }
    out += "    </properties>\n";
  }

  // A testcase's tags, one property "tag" each.
  void tag_properties(std::string_view tags) {
    std::string& out = out_.buffer();
    bool first = true;
    for_each_tag(tags, [&](std::string_view tag) {
      if (first) out += "      <properties>\n";
      append(out, "        <property name=\"tag\"", XmlAttribute{"value", tag}, "/>\n");
      first = false;
    });
    if (!first) out += "      </properties>\n";
  }

  void test_case(const Case& c) {
    std::string& out = out_.buffer();
    append(out, "    <testcase", XmlAttribute{"name", c.test->name}, XmlAttribute{"classname", info_.suite}, " time=\"",
           Seconds{c.duration, 3}, '"');
    const bool has_output = c.output && (!c.output->out.empty() || !c.output->err.empty());
    if (c.outcome == Outcome::Passed && !has_output && !has_tags(c.test->tags)) {
      out += "/>\n";
      return;
    }
    out += ">\n";
    tag_properties(c.test->tags);
    switch (c.outcome) {
      case Outcome::Passed: break;
      case Outcome::Failed: {
        const std::string_view element = c.failure.kind == FailureKind::Failed ? "failure" : "error";
        append(out, "      <", element, XmlAttribute{"message", c.failure.message},
               XmlAttribute{"type", failure_type(c.failure.kind)}, '>', XmlText{c.failure.file}, ':', c.failure.line,
               ": ", XmlText{c.failure.message}, "</", element, ">\n");
        break;
      }
      case Outcome::Ignored:
        append(out, "      <skipped", XmlAttribute{"message", c.test->ignore_message.value_or("ignored")}, "/>\n");
        break;
      case Outcome::NotRun: out += "      <skipped message=\"not run\"/>\n"; break;
    }
    const auto stream = [&out](std::string_view element, const std::string& text) {
      if (!text.empty()) append(out, "      <", element, '>', XmlText{text}, "</", element, ">\n");
    };
    if (c.output) {
      stream("system-out", c.output->out);
      stream("system-err", c.output->err);
    }
    out += "    </testcase>\n";
  }

  Output& out_;
  std::optional<std::uint64_t> seed_;
  RunInfo info_;
  std::string suite_;  // the suite's name
  std::vector<Case> cases_;
};

}  // namespace

std::unique_ptr<Reporter> make_junit_reporter(Output& out) { return std::make_unique<JunitReporter>(out); }

}  // namespace harness
