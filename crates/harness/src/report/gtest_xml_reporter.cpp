// GoogleTest's XML file (--gtest_output=xml:PATH), which CI servers read as
// JUnit and tools built for GoogleTest read for its status and result
// attributes. Elements and attributes come in GoogleTest's order; the one
// <testsuite> is the executable. Written whole when the run finishes.
#include "report/format_reporters.hpp"
#include "report/gtest_report.hpp"
#include "report/timestamps.hpp"
#include "text/append.hpp"
#include "text/escape.hpp"

namespace harness {
namespace {

// Seconds with the trailing zeros of the milliseconds dropped but the point
// kept, as GoogleTest writes them: 0 ms "0.", 10 ms "0.01", 1500 ms "1.5".
void append_xml_seconds(std::string& out, std::int64_t milliseconds) {
  append_seconds(out, std::chrono::milliseconds{milliseconds}, 3);
  while (out.ends_with('0')) out.pop_back();  // the point stops it
}

// Writes the file to `out`.
struct XmlWriter {
  std::string& out;

  void write(const CollectedRun& run) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";
    number("tests", run.tests().size());
    number("failures", run.counts().failed);
    number("disabled", run.counts().ignored);
    number("errors", 0);
    time_attributes(run.duration(), run.info().started);
    if (run.shuffle_seed()) number("random_seed", *run.shuffle_seed());
    attribute("name", "AllTests");
    out += ">\n";
    if (!run.tests().empty()) {
      out += "  <testsuite";
      attribute("name", run.info().suite);
      number("tests", run.tests().size());
      number("failures", run.counts().failed);
      number("disabled", run.counts().ignored);
      number("skipped", run.counts().not_run + run.counts().skipped);
      number("errors", 0);
      time_attributes(run.duration(), run.info().started);
      out += ">\n";
      for (const CollectedTest& test : run.tests()) test_case(run, test);
      out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
  }

  void test_case(const CollectedRun& run, const CollectedTest& c) {
    out += "    <testcase";
    attribute("name", c.test->name);
    attribute("file", c.test->source.file);
    number("line", c.test->source.start_line);
    attribute("status", gtest_xml_statuses[c.outcome]);
    attribute("result", gtest_xml_results[c.outcome]);
    time_attributes(c.duration, c.started);
    attribute("classname", run.info().suite);
    if (c.outcome != Outcome::Failed && c.outcome != Outcome::NotRun && c.outcome != Outcome::Skipped) {
      out += " />\n";
      return;
    }
    // The same text in the message and in the body.
    const std::string text = gtest_case_text(c);
    const bool failed = c.outcome == Outcome::Failed;
    out += failed ? ">\n      <failure" : ">\n      <skipped";
    attribute("message", text);
    if (failed) attribute("type", "");
    out += '>';
    append_xml_cdata(out, text);
    out += failed ? "</failure>\n" : "</skipped>\n";
    out += "    </testcase>\n";
  }

  void time_attributes(Duration duration, std::chrono::system_clock::time_point started) {
    out += " time=\"";
    append_xml_seconds(out, whole_milliseconds(duration));
    out += "\" timestamp=\"";
    append_timestamp(out, started, gtest_xml_timestamp);
    out += '"';
  }

  void attribute(std::string_view name, std::string_view value) { append(out, XmlAttribute{name, value}); }

  void number(std::string_view name, std::uint64_t value) { append(out, ' ', name, "=\"", value, '"'); }
};

void write_xml(std::string& out, const CollectedRun& run) { XmlWriter{out}.write(run); }

}  // namespace

std::unique_ptr<Reporter> make_gtest_xml_reporter(Output& out, WallClock clock) {
  return make_gtest_file_reporter(out, clock, write_xml);
}

}  // namespace harness
