// GoogleTest's XML and JSON files: the exact text (golden/reporters/) for a
// run with a passed, a failed, an ignored and a not-run test, a failure message
// of hostile bytes that must come back from an XML or JSON reader, and an empty
// run without times.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>

#include "report/format_reporters.hpp"
#include "report_capture.hpp"
#include "test_files.hpp"
#include "xml_reader.hpp"

namespace harness_tests {
namespace {

// Markup, "]]>", a quotation mark, a C0 control, an ill-formed byte, CR LF and é.
const std::string hostile_message = "left != right: \"<a & b>\" ]]> \x01\xff\r\n\xc3\xa9 end";
// What a reader gets back: the control and the ill-formed byte replaced.
const std::string hostile_message_read = "left != right: \"<a & b>\" ]]> \uFFFD\uFFFD\r\n\xc3\xa9 end";

const harness::Failure hostile_failure{hostile_message, std::string(sample_file), 42};

std::unique_ptr<harness::Reporter> xml_reporter(harness::Output& out) {
  return harness::make_gtest_xml_reporter(out, sample_finish);
}
std::unique_ptr<harness::Reporter> json_reporter(harness::Output& out) {
  return harness::make_gtest_json_reporter(out, sample_finish);
}

// The XML file is in local time: the tests run two hours east of UTC, so that
// a UTC timestamp would show.
class GtestFileReport : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) saved_zone_ = zone;
    ::setenv("TZ", "XST-2", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_zone_) ::setenv("TZ", saved_zone_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_zone_;
};

TEST_F(GtestFileReport, XmlHasGoogleTestsElementsAndAttributes) {
  const harness::RunInfo info = sample_info();
  const std::string xml = report_text(xml_reporter, sample_events(info, hostile_failure, nullptr));
  EXPECT_EQ(xml, golden_report("reporters/gtest_file.xml", xml)) << regenerate_golden;

  const XmlDocument document = read_xml(xml);
  ASSERT_EQ(document.error, "");
  const auto failure = std::ranges::find(document.elements, "failure", &XmlElement::name);
  ASSERT_NE(failure, document.elements.end());
  const std::string expected = std::string(sample_file) + ":42\n" + hostile_message_read;
  EXPECT_EQ(failure->attributes.at("message"), expected);
  EXPECT_EQ(failure->text, expected);
}

TEST_F(GtestFileReport, JsonHasGoogleTestsKeysInOrder) {
  const harness::RunInfo info = sample_info();
  const std::string json = report_text(json_reporter, sample_events(info, hostile_failure, nullptr));
  EXPECT_EQ(json, golden_report("reporters/gtest_file.json", json)) << regenerate_golden;

  // What lit reads: each test's result and its failures.
  const nlohmann::json parsed = nlohmann::json::parse(json);
  const nlohmann::json& tests = parsed.at("testsuites").at(0).at("testsuite");
  ASSERT_EQ(tests.size(), 4u);
  EXPECT_EQ(tests[1].at("failures").at(0).at("failure"),
            std::string(sample_file) + ":42\nleft != right: \"<a & b>\" ]]> \x01\uFFFD\r\n\xc3\xa9 end");
  EXPECT_EQ(tests[2].at("result"), "SUPPRESSED");
  EXPECT_EQ(tests[3].at("result"), "SKIPPED");
}

// Without times the run starts at the epoch, and so does every test, whatever
// the clock says. A run of no tests has no test suite.
TEST_F(GtestFileReport, EmptyRunWithoutTimes) {
  const harness::RunInfo info = sample_info({});
  const std::vector<harness::Event> events{harness::RunStarted{0, std::nullopt, &info}, harness::RunFinished{{}, {}}};
  const std::string xml = report_text(xml_reporter, events);
  EXPECT_EQ(xml, golden_report("reporters/gtest_file_empty.xml", xml)) << regenerate_golden;
  const std::string json = report_text(json_reporter, events);
  EXPECT_EQ(json, golden_report("reporters/gtest_file_empty.json", json)) << regenerate_golden;
}

TEST_F(GtestFileReport, TestsOfARunWithoutTimesStartAtTheEpoch) {
  const harness::RunInfo info = sample_info({});
  const std::vector<harness::Event> events{harness::RunStarted{1, std::nullopt, &info},
                                           harness::TestFinished{&a_passes, harness::Outcome::Passed, nullptr, {}},
                                           harness::RunFinished{{.passed = 1}, {}}};
  EXPECT_TRUE(report_text(xml_reporter, events)
                  .contains(R"(result="completed" time="0." timestamp="1970-01-01T02:00:00.000" classname=)"));
  EXPECT_TRUE(report_text(json_reporter, events).contains(R"("timestamp": "1970-01-01T00:00:00Z",
          "time": "0s",
          "classname": "dashboard_tests")"));
}

// Under --gtest_also_run_disabled_tests GoogleTest still counts its disabled
// tests as disabled, and reports each as run under its DISABLED_ name: so do
// both files for an ignored test that ran, passed or failed.
TEST_F(GtestFileReport, IgnoredTestsThatRanStillCountAsDisabled) {
  static constexpr harness::TestEntry e_ignored = harness::make_entry("e_ignored", sample_file, 50, nullptr,
                                                                      {.ignored = true});
  const harness::Failure failure{"boom", std::string(sample_file), 51};
  const harness::RunInfo info = sample_info({});
  const std::vector<harness::Event> events{harness::RunStarted{3, std::nullopt, &info},
                                           harness::TestFinished{&a_passes, harness::Outcome::Passed, nullptr, {}},
                                           harness::TestFinished{&c_ignored, harness::Outcome::Passed, nullptr, {}},
                                           harness::TestFinished{&e_ignored, harness::Outcome::Failed, &failure, {}},
                                           harness::RunFinished{{.passed = 2, .failed = 1}, {}}};
  const std::string xml = report_text(xml_reporter, events);
  EXPECT_TRUE(xml.contains(R"(<testsuites tests="3" failures="1" disabled="2" errors="0")")) << xml;
  EXPECT_TRUE(xml.contains(R"(<testsuite name="dashboard_tests" tests="3" failures="1" disabled="2" skipped="0")"))
      << xml;
  EXPECT_TRUE(xml.contains(R"(<testcase name="DISABLED_c_ignored" file="crates/x/tests/sample.cpp" line="20" )"
                           R"(status="run" result="completed")"))
      << xml;
  const nlohmann::json json = nlohmann::json::parse(report_text(json_reporter, events));
  EXPECT_EQ(json.at("disabled"), 2);
  const nlohmann::json& suite = json.at("testsuites").at(0);
  EXPECT_EQ(suite.at("disabled"), 2);
  EXPECT_EQ(suite.at("testsuite").at(1).at("name"), "DISABLED_c_ignored");
  EXPECT_EQ(suite.at("testsuite").at(2).at("name"), "DISABLED_e_ignored");
  EXPECT_EQ(suite.at("testsuite").at(2).at("status"), "RUN");
}

// GoogleTest's forms of a duration: the XML keeps the point and drops trailing
// zeros, the JSON is C's "%g" with six significant digits.
TEST_F(GtestFileReport, DurationsInGoogleTestsForms) {
  struct DurationCase {
    std::chrono::nanoseconds duration;
    std::string_view xml;
    std::string_view json;
  };
  const DurationCase cases[] = {
      {std::chrono::microseconds{999}, "0.", "0s"},  // whole milliseconds, truncated
      {milliseconds{1}, "0.001", "0.001s"},
      {milliseconds{10}, "0.01", "0.01s"},
      {milliseconds{300}, "0.3", "0.3s"},
      {milliseconds{410}, "0.41", "0.41s"},
      {milliseconds{1000}, "1.", "1s"},
      {milliseconds{12'345}, "12.345", "12.345s"},
      {milliseconds{1'234'567}, "1234.567", "1234.57s"},
  };
  const harness::RunInfo info = sample_info();
  for (const DurationCase& c : cases) {
    const std::vector<harness::Event> events{harness::RunStarted{0, std::nullopt, &info},
                                             harness::RunFinished{{}, c.duration}};
    EXPECT_TRUE(report_text(xml_reporter, events).contains(" time=\"" + std::string(c.xml) + '"')) << c.xml;
    EXPECT_TRUE(report_text(json_reporter, events).contains("\"time\": \"" + std::string(c.json) + '"')) << c.json;
  }
}

}  // namespace
}  // namespace harness_tests
