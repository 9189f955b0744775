// What the runner reports of tests that skip themselves, leave traces, run
// one body per type and check how statements end their process:
// features_fixture is run as a child process, on one thread, on many and
// isolated, and each test's outcome, message and place are checked; then a
// skip in every report format, the GoogleTest dialect's held against what a
// GoogleTest executable writes for GTEST_SKIP().
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"
#include "xml_reader.hpp"

namespace harness_tests {
namespace {

const std::string file = FEATURES_FIXTURE_SOURCE_RELATIVE;

// The place of the `index`th mark of `name`, as a message or a trace gives it.
std::string place(const std::string& name, std::size_t index) {
  return file + ":" + std::to_string(marked_lines(FEATURES_FIXTURE_SOURCE).at(name).at(index));
}

struct Expected {
  std::string event;
  std::string message;  // for "failed" and "skipped"
  std::string mark;     // where the failure or skip points: the first mark of this name; empty for none
};

std::map<std::string, Expected> expected_tests() {
  const std::string trace = "trace_names_the_test_line";
  return {
      {"skip_with_reason", {"skipped", "no network here", "skip_with_reason"}},
      {"skip_without_reason", {"skipped", "", "skip_without_reason"}},
      {"skip_through_a_handler", {"skipped", "handled?", "skip_through_a_handler"}},
      {"skip_in_the_set_up", {"skipped", "no device", "skip_in_the_set_up"}},
      {"skip_after_a_failed_check", {"failed", "assertion failed: network_up()", "skip_after_a_failed_check"}},
      {trace,
       {"failed",
        "no row -2\n  note: " + place(trace, 1) + ": reading the table\n  note: row -2\n  note: " + place(trace, 2),
        trace}},
      {"typed_value_starts_empty<std::string>", {"ok", "", ""}},
      {"typed_value_starts_empty<std::pair<int, char>>", {"ok", "", ""}},
      {"typed_value_starts_empty<std::uint8_t>", {"ok", "", ""}},
      {"typed_fits_in_four<std::int32_t>", {"ok", "", ""}},
      {"typed_fits_in_four<std::int64_t>", {"failed", "takes 8 bytes", "typed_fits_in_four<std::int64_t>"}},
      {"death_checks_that_hold", {"ok", "", ""}},
      {"death_exits_with_another_status",
       {"failed",
        "assertion `statement exits with code` failed: std::exit(2) exits with 3\n"
        " ended: exited with status 2\nstderr: \"\"",
        "death_exits_with_another_status"}},
      {"death_statement_returns",
       {"failed",
        "assertion `statement dies with stderr containing part` failed: ++touched dies with \"\"\n"
        " ended: the statement returned\nstderr: \"\"",
        "death_statement_returns"}},
      {"death_statement_throws",
       {"failed",
        "assertion `statement exits with code` failed: throw std::runtime_error(\"boom\") exits with 0\n"
        " ended: the statement threw std::runtime_error: boom\nstderr: \"\"",
        "death_statement_throws"}},
      {"death_without_the_text",
       {"failed",
        "assertion `statement dies with stderr containing part` failed: abort_saying(\"something else\\n\") "
        "dies with \"bad input\"\n ended: killed by SIGABRT (Aborted)\n"
        "stderr: \"something else\\n\"",
        "death_without_the_text"}},
      {"death_exit_zero_is_no_death",
       {"failed",
        "assertion `statement dies with stderr containing part` failed: std::exit(0) dies with \"\"\n"
        " ended: exited with status 0\nstderr: \"\"",
        "death_exit_zero_is_no_death"}},
      {"death_beside_a_lock_holder", {"ok", "", ""}},
      {"death_while_another_test_holds_a_lock", {"ok", "", ""}},
  };
}

// On many threads, a death check runs while another test holds a lock its
// statement takes: its child must not be a copy of the process as it is then.
TEST(FeatureReport, EachTestReportsItsOutcomeMessageAndPlace) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--test-threads", "1"},
                                               {"--test-threads", "8"},
                                               {"--isolate", "--test-threads", "8"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::vector<std::string> command{FEATURES_FIXTURE_PATH, "--format", "json"};
    command.insert(command.end(), args.begin(), args.end());
    const ProcessResult run = run_process(command);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::map<std::string, ReportedTest> tests = reported_tests(run.out);
    for (const auto& [name, expected] : expected_tests()) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(tests.contains(name));
      const ReportedTest& test = tests.at(name);
      EXPECT_EQ(test.event, expected.event) << test.message;
      EXPECT_EQ(test.message, expected.message);
      EXPECT_EQ(test.failure_kind, "");
      if (!expected.mark.empty()) {
        EXPECT_EQ(test.file + ":" + std::to_string(test.line), place(expected.mark, 0));
      }
    }
    EXPECT_EQ(tests.size(), expected_tests().size());
    const nlohmann::json summary = read_json_report(run.out).summary;
    EXPECT_EQ(summary.value("skipped", 0), 4);
    EXPECT_EQ(summary.value("failed", 0), 8);
  }
}

// A typed test's name selects it: --exact the one type, a filter every type.
TEST(FeatureReport, TypedTestsAreSelectedByName) {
  const ProcessResult one = run_process(
      {FEATURES_FIXTURE_PATH, "--list", "--exact", "typed_value_starts_empty<std::pair<int, char>>"});
  EXPECT_EQ(one.out, "typed_value_starts_empty<std::pair<int, char>>: test\n");
  const ProcessResult all = run_process({FEATURES_FIXTURE_PATH, "--list", "typed_fits_in_four<"});
  EXPECT_EQ(all.out, "typed_fits_in_four<std::int32_t>: test\ntyped_fits_in_four<std::int64_t>: test\n");
}

const std::vector<std::string> skips{
    "--exact", "skip_with_reason", "skip_without_reason", "--test-threads", "1", "--color", "never", "--no-time"};

ProcessResult run_skips(std::vector<std::string> format) {
  std::vector<std::string> command{FEATURES_FIXTURE_PATH};
  command.insert(command.end(), skips.begin(), skips.end());
  command.insert(command.end(), format.begin(), format.end());
  return run_process(command);
}

// Skipped tests are no failure: the run passes, and each format says skipped.
TEST(FeatureReport, ASkipIsShownAsSkippedInEveryFormat) {
  const ProcessResult pretty = run_skips({});
  EXPECT_EQ(pretty.exit_code, 0);
  EXPECT_EQ(pretty.out,
            "\nrunning 2 tests\ntest skip_with_reason ... skipped, no network here\n"
            "test skip_without_reason ... skipped\n\n"
            "test result: ok. 0 passed; 0 failed; 0 ignored; 2 skipped; 17 filtered out; finished in 0.00s\n\n");
  EXPECT_EQ(run_skips({"--format", "terse"}).out.substr(0, 20), "\nrunning 2 tests\nss\n");
  const ProcessResult tap = run_skips({"--format", "tap"});
  EXPECT_EQ(tap.exit_code, 0);
  EXPECT_EQ(tap.out,
            "TAP version 14\n1..2\nok 1 - skip_with_reason # SKIP no network here\n"
            "ok 2 - skip_without_reason # SKIP skipped\n");
  const ReportedTest json = reported_tests(run_skips({"--format", "json"}).out).at("skip_with_reason");
  EXPECT_EQ(json.event, "skipped");
  EXPECT_EQ(json.message, "no network here");
}

// A skip is not retried, and does not stop a run under --fail-fast.
TEST(FeatureReport, ASkipIsNeitherRetriedNorAFailure) {
  const ProcessResult run = run_process({FEATURES_FIXTURE_PATH, "--format", "json", "--test-threads", "1", "--retries",
                                         "2", "--fail-fast", "--exact", "skip_with_reason",
                                         "typed_fits_in_four<std::int32_t>"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const JsonReport report = read_json_report(run.out);
  ASSERT_TRUE(report.by_name.contains("skip_with_reason"));
  const nlohmann::json& skipped = report.by_name.at("skip_with_reason");
  EXPECT_EQ(skipped.value("event", ""), "skipped");
  EXPECT_FALSE(skipped.contains("attempts")) << skipped;
  EXPECT_EQ(report.by_name.at("typed_fits_in_four<std::int32_t>").value("event", ""), "ok");
  EXPECT_EQ(report.summary.value("not_run", 0), 0);
}

// JUnit's <skipped message>, valid for our schema and Jenkins' rules.
TEST(FeatureReport, JunitReportsASkipAsSkipped) {
  const TemporaryFolder scratch("feature_junit");
  const std::string report = scratch / "junit.xml";
  const ProcessResult run = run_skips({"--format", "junit", "--logfile", report});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(xpath(report, "string(//testcase[@name='skip_with_reason']/skipped/@message)"), "no network here");
  EXPECT_EQ(xpath(report, "string(//testcase[@name='skip_without_reason']/skipped/@message)"), "skipped");
  EXPECT_EQ(xpath(report, "string(//testsuite/@skipped)"), "2");
  EXPECT_EQ(xpath(report, "count(//failure)"), "0");
  for (const char* schema : {JUNIT_XSD, JENKINS_JUNIT_XSD}) {
    const ProcessResult valid = run_process({XMLLINT, "--noout", "--schema", schema, report});
    EXPECT_EQ(valid.exit_code, 0) << schema << ": " << valid.err;
  }
}

// The skipped test's element in a GoogleTest XML file, with its <skipped> child's text.
std::map<std::string, std::string> skipped_case(const std::string& xml, const std::string& name) {
  const XmlDocument document = read_xml(xml);
  EXPECT_EQ(document.error, "");
  std::map<std::string, std::string> found;
  for (std::size_t i = 0; i < document.elements.size(); ++i) {
    const XmlElement& element = document.elements[i];
    if (element.name != "testcase" || element.attributes.at("name") != name) continue;
    found["status"] = element.attributes.at("status");
    found["result"] = element.attributes.at("result");
    if (i + 1 < document.elements.size() && document.elements[i + 1].name == "skipped") {
      found["message"] = document.elements[i + 1].attributes.at("message");
      found["text"] = document.elements[i + 1].text;
    }
  }
  return found;
}

// GoogleTest's dialect writes a skip as GoogleTest writes GTEST_SKIP(): the
// console's "Skipped" text and tag, the XML file's <skipped> and the JSON
// file's result, each compared with a GoogleTest executable's own, places aside.
TEST(FeatureReport, GoogleTestDialectWritesASkipAsGoogleTestDoes) {
  const TemporaryFolder scratch("feature_gtest");
  const std::string ours = scratch / "ours";
  const std::string theirs = scratch / "theirs";
  const std::string skip_place = place("skip_with_reason", 0);
  for (const std::string kind : {"xml", "json"}) {
    SCOPED_TRACE(kind);
    const ProcessResult run = run_process({FEATURES_FIXTURE_PATH, "--gtest_filter=*.skip_with_reason",
                                           "--gtest_output=" + kind + ":" + ours + "." + kind});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const ProcessResult reference = run_process(
        {GTEST_SKIP_REFERENCE_PATH, "--gtest_output=" + kind + ":" + theirs + "." + kind});
    EXPECT_EQ(reference.exit_code, 0) << reference.err;
    if (kind == "xml") {
      std::map<std::string, std::string> mine = skipped_case(read_file(ours + ".xml"), "skip_with_reason");
      std::map<std::string, std::string> real = skipped_case(read_file(theirs + ".xml"), "skip_with_reason");
      EXPECT_EQ(mine["message"], skip_place + "\nno network here");
      // The reference's place is its own file's: compare what follows it.
      for (auto* found : {&mine, &real}) {
        for (const char* key : {"message", "text"}) (*found)[key] = (*found)[key].substr((*found)[key].find('\n'));
      }
      EXPECT_EQ(mine, real);
    } else {
      const nlohmann::json mine = nlohmann::json::parse(read_file(ours + ".json"));
      const nlohmann::json real = nlohmann::json::parse(read_file(theirs + ".json"));
      const nlohmann::json& our_case = mine["testsuites"][0]["testsuite"][0];
      const nlohmann::json& their_case = real["testsuites"][0]["testsuite"][0];
      for (const char* key : {"status", "result"}) EXPECT_EQ(our_case[key], their_case[key]) << key;
      EXPECT_EQ(our_case.contains("failures"), their_case.contains("failures"));
      EXPECT_EQ(our_case.contains("skipped"), their_case.contains("skipped"));
    }
    // The console: the place, "Skipped", the message, then the tag.
    if (kind == "xml") {
      const std::regex skipped_lines(": Skipped\nno network here\n\\[  SKIPPED \\] [A-Za-z_.]*skip_with_reason \\(");
      EXPECT_TRUE(std::regex_search(run.out, skipped_lines)) << run.out;
      EXPECT_TRUE(std::regex_search(reference.out, skipped_lines)) << reference.out;
      EXPECT_NE(run.out.find(skip_place + ": Skipped\n"), std::string::npos) << run.out;
    }
  }
}

}  // namespace
}  // namespace harness_tests
