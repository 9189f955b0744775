// Each report format ending a run cut short (Reporter::report_cut_short):
// what it writes after a test passed and one failed, with one test running
// and one not started; and that a hostile or huge name still makes valid
// JSON and XML, since a signal handler cannot allocate room for it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "report/format_reporters.hpp"
#include "report_capture.hpp"
#include "xml_reader.hpp"

namespace harness_tests {
namespace {

using harness::Outcome;

// The test that is running when the run is cut short. Its declaration line, 50, is the location
// the reports give for the crash, as no assertion supplied one.
inline constexpr harness::TestEntry c_running = harness::make_entry("c_running", sample_file, 50, nullptr);

const harness::Failure failure{"boom", std::string(sample_file), 42};
const harness::RunInfo info = sample_info();

// The run so far: a_passes passed, b_fails failed with `failed`, and the
// process crashed while `running` ran, before d_not_run started.
template <class Make>
std::string cut_short_text(Make make, const harness::TestEntry& running = c_running,
                           const harness::Failure& failed = failure) {
  // The 5 ms is how long the test had been running; the JSON report gives it as exec_time
  // 0.005000.
  const harness::UnfinishedTest unfinished[] = {{&running, milliseconds{5}}};
  const harness::TestEntry* const not_run[] = {&d_not_run};
  // The counts already include the crashed test: failed is 2 for b_fails and c_running, and 1
  // passed, 2 failed and 1 not run make up the 4 tests announced by RunStarted. `cut` refers to
  // the two arrays above, so they have to live until report_cut_short returns.
  const harness::RunCutShort cut{.crashed = true,
                                 .cause = "SIGSEGV (Segmentation fault)",
                                 .headline = "test process crashed: SIGSEGV (Segmentation fault)",
                                 .message =
                                     "test process crashed: SIGSEGV (Segmentation fault) while the test was running",
                                 .running = unfinished,
                                 .not_run = not_run,
                                 .counts = {.passed = 1, .failed = 2, .not_run = 1},
                                 .duration = milliseconds{1234}};
  return written_text([&](harness::Output& out) {
    const std::unique_ptr<harness::Reporter> reporter = make(out);
    reporter->on_event(harness::RunStarted{4, std::nullopt, &info});
    reporter->on_event(harness::TestFinished{&a_passes, Outcome::Passed, nullptr, microseconds{1'500}});
    // 12.7 ms is not a whole number of milliseconds, which lets the GoogleTest case show that its
    // console cuts the fraction off: 12 ms.
    reporter->on_event(harness::TestFinished{&b_fails, Outcome::Failed, &failed, microseconds{12'700}});
    // This takes the place of a RunFinished event, so whatever closes the report has to be written
    // by this call.
    reporter->report_cut_short(cut);
  });
}

auto console(bool terse) {
  // `terse` is captured by value, because the lambda is called after console has returned.
  return [terse](harness::Output& out) { return harness::make_console_reporter(out, terse, {}); };
}

TEST(CutShort, PrettyNamesTheRunningTestAndEndsWithAFailedSummary) {
  EXPECT_EQ(cut_short_text(console(false)), R"(
running 4 tests
test a_passes ... ok
test b_fails ... FAILED
test c_running crashed: SIGSEGV (Segmentation fault)

failures:

---- b_fails ----
crates/x/tests/sample.cpp:42: boom

---- c_running ----
crates/x/tests/sample.cpp:50: test process crashed: SIGSEGV (Segmentation fault) while the test was running

failures:
    b_fails
    c_running

test result: FAILED. 1 passed; 2 failed; 0 ignored; 0 filtered out; 1 not run; finished in 1.23s

)");
}

TEST(CutShort, TerseEndsItsLineFirst) {
  const std::string text = cut_short_text(console(true));
  // The progress line .F has no newline of its own yet when the run is cut short; without one
  // first, the crash line would be glued to it.
  EXPECT_TRUE(
      text.starts_with("\nrunning 4 tests\n.F\ntest c_running crashed: SIGSEGV (Segmentation fault)\n\nfailures:\n"))
      << text;
  EXPECT_TRUE(text.ends_with(
      "test result: FAILED. 1 passed; 2 failed; 0 ignored; 0 filtered out; 1 not run; finished in 1.23s\n\n"))
      << text;
}

TEST(CutShort, JsonFailsTheRunningTestAndClosesWithTheSuite) {
  const std::string text = cut_short_text(harness::make_json_reporter);
  // The raw strings need the json delimiter: the suite's cut_short text ends in a parenthesis
  // followed by a quote, which would close a plain raw string early.
  const std::string expected_end =
      R"json({"type":"test","event":"failed","name":"c_running","exec_time":0.005000,"message":"test process crashed: SIGSEGV (Segmentation fault) while the test was running","file":"crates/x/tests/sample.cpp","line":50,"failure_kind":"crashed"})json"
      "\n"
      R"json({"type":"test","event":"not_run","name":"d_not_run","exec_time":0.000000})json"
      "\n"
      R"json({"type":"suite","event":"failed","passed":1,"failed":2,"ignored":0,"measured":0,"filtered_out":0,"not_run":1,"exec_time":1.234000,"cut_short":"test process crashed: SIGSEGV (Segmentation fault)"})json"
      "\n";
  EXPECT_TRUE(text.ends_with(expected_end)) << text;
  EXPECT_TRUE(text.contains(R"({"type":"test","event":"failed","name":"b_fails",)")) << text;
}

TEST(CutShort, JunitIsOneWholeDocument) {
  const std::string text = cut_short_text(harness::make_junit_reporter);
  const XmlDocument document = read_xml(text);
  // Stops here on a parse error, since the elements of a broken document would make the checks
  // below meaningless.
  ASSERT_EQ(document.error, "") << text;
  std::vector<std::string> names;
  for (const XmlElement& element : document.elements) {
    if (element.name == "testsuite") {
      // The crash counts as an error and not as a failure: b_fails is the 1 failure, c_running the
      // 1 error and d_not_run the 1 skipped, which with a_passes makes 4 tests.
      EXPECT_EQ(element.attributes.at("tests"), "4");
      EXPECT_EQ(element.attributes.at("failures"), "1");
      EXPECT_EQ(element.attributes.at("errors"), "1");
      EXPECT_EQ(element.attributes.at("skipped"), "1");
      EXPECT_EQ(element.attributes.at("time"), "1.234");
    }
    if (element.name == "testcase") names.push_back(element.attributes.at("name"));
    if (element.name == "error") {
      EXPECT_EQ(element.attributes.at("type"), "crash");
      EXPECT_EQ(element.text,
                "crates/x/tests/sample.cpp:50: test process crashed: SIGSEGV (Segmentation fault) while "
                "the test was running");
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a_passes", "b_fails", "c_running", "d_not_run"}));
  EXPECT_TRUE(
      text.contains("<testcase name=\"d_not_run\" classname=\"dashboard_tests\" time=\"0.000\">\n"
                    "      <skipped message=\"not run\"/>\n"))
      << text;
}

TEST(CutShort, TapBailsOutAfterFailingTheRunningTest) {
  // The test that never started gets no line of its own here; the bail-out line comes directly
  // after the crashed test and ends the report.
  EXPECT_TRUE(
      cut_short_text([](harness::Output& out) { return harness::make_tap_reporter(out); })
          .ends_with("ok 1 - a_passes\nnot ok 2 - b_fails\n  ---\n  message: \"boom\"\n  severity: fail\n  at:\n"
                     "    file: \"crates/x/tests/sample.cpp\"\n    line: 42\n  ...\n"
                     "not ok 3 - c_running\n"
                     "Bail out! test process crashed: SIGSEGV (Segmentation fault)\n"));
}

TEST(CutShort, GoogleTestConsoleFailsTheRunningTest) {
  const std::string text = cut_short_text(
      [](harness::Output& out) { return harness::make_gtest_console_reporter(out, {}); });
  EXPECT_TRUE(text.contains("[  FAILED  ] dashboard_tests.b_fails (12 ms)\n")) << text;
  EXPECT_TRUE(
      text.ends_with("[  FAILED  ] dashboard_tests.c_running (test process crashed: SIGSEGV (Segmentation fault))\n"))
      << text;
}

// Written whole at the end, they have nothing to write: the empty file tells.
TEST(CutShort, GoogleTestFilesStayEmpty) {
  EXPECT_EQ(cut_short_text([](harness::Output& out) { return harness::make_gtest_xml_reporter(out); }), "");
  EXPECT_EQ(cut_short_text([](harness::Output& out) { return harness::make_gtest_json_reporter(out); }), "");
}

// Quotes, markup, control characters and ill-formed UTF-8 in the running
// test's name, and a name longer than the whole output buffer, which the
// handler cuts rather than allocate for.
TEST(CutShort, HostileAndHugeNamesStayValid) {
  // XML has to write each '<' as the four bytes &lt;, so the 300 KiB name would grow to 1200 KiB
  // there, while JSON can hold it unchanged.
  static const std::string huge(300 * 1024, '<');
  // 0xff can never occur in UTF-8, and 0xc3 starts a two-byte character that the following space
  // does not complete, so each byte is expected back as one U+FFFD.
  static const std::string hostile = "q\"uote <tag> &amp; \x01\x1b[31m \xff\xc3 end";
  for (const std::string* name : {&hostile, &huge}) {
    const harness::TestEntry running = harness::make_entry(*name, sample_file, 50, nullptr);
    SCOPED_TRACE(name->size());

    std::istringstream lines(cut_short_text(harness::make_json_reporter, running));
    nlohmann::json failed;
    for (std::string line; std::getline(lines, line);) {
      const nlohmann::json event = nlohmann::json::parse(line);  // throws on invalid JSON or UTF-8
      // Events without a failure_kind yield the empty default and are passed over, so `failed`
      // ends up as the event of the crashed test.
      if (event.value("failure_kind", "") == "crashed") failed = event;
    }
    const std::string reported = failed["name"].get<std::string>();
    // The hostile name must come back whole, apart from its replaced bytes. The huge one may be
    // cut at any length, so it is enough that a non-empty beginning of it arrives.
    if (name == &hostile) EXPECT_EQ(reported, "q\"uote <tag> &amp; \x01\x1b[31m \uFFFD\uFFFD end");
    else EXPECT_TRUE(!reported.empty() && huge.starts_with(reported)) << reported.size();

    // For XML the check is that the document can be read, not what the name became: XML 1.0 has no
    // way to write a character such as 0x01, so the name cannot return unchanged.
    const XmlDocument document = read_xml(cut_short_text(harness::make_junit_reporter, running));
    EXPECT_EQ(document.error, "");
  }
}

// The finished tests' cases are written when the run is cut short, escaped
// then: a failure message longer than the whole output buffer still comes
// whole. (Compared as booleans: the texts are too long to show.)
TEST(CutShort, JunitKeepsALongFailureMessageWhole) {
  // Escaped for XML, the 64 KiB of '<' take 256 KiB. The " end" after them shows whether the tail
  // was written too.
  const harness::Failure long_failure{std::string(64 * 1024, '<') + " end", std::string(sample_file), 42};
  const XmlDocument document = read_xml(cut_short_text(harness::make_junit_reporter, c_running, long_failure));
  ASSERT_EQ(document.error, "");
  // The crashed test is reported as an error element, so the failure element found here is that of
  // b_fails, which carries the long message.
  const auto failed = std::ranges::find(document.elements, "failure", &XmlElement::name);
  ASSERT_NE(failed, document.elements.end());
  const std::string& message = failed->attributes.at("message");
  // The message is written twice, as an attribute and as the element's text after the file and
  // line, and both copies must be complete.
  EXPECT_TRUE(message == long_failure.message) << message.size() << " bytes";
  EXPECT_TRUE(failed->text == "crates/x/tests/sample.cpp:42: " + long_failure.message)
      << failed->text.size() << " bytes";
}

}  // namespace
}  // namespace harness_tests
