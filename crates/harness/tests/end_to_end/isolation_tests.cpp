// --isolate: isolation_fixture's tests crash, abort, exit, hang and print; each
// must be reported as what it did, in every format, while the others still
// run, however the children are started.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

struct Expected {
  std::string name;
  std::string event;         // the JSON event
  std::string failure_kind;  // the JSON failure_kind, empty when none
  std::string message;       // part of the failure message
  std::string out;           // part of the captured standard output
  std::string err;           // part of the captured standard error
  std::string junit;         // the testcase's result element, empty when it passed
};

const Expected expected_results[] = {
    {"crash_segfault", "failed", "crashed", "killed by SIGSEGV (Segmentation fault) before the test finished",
     "before the segfault", "", "error"},
    {"crash_abort", "failed", "crashed", "killed by SIGABRT (Aborted) before the test finished", "", "before the abort",
     "error"},
    {"crash_terminate", "failed", "crashed", "killed by SIGABRT (Aborted)", "", "terminate called", "error"},
    {"crash_exit", "failed", "crashed", "exited with status 3 before the test finished", "before the exit", "",
     "error"},
    {"crash_exit_zero", "failed", "crashed", "exited with status 0 before the test finished", "", "", "error"},
    {"hang", "failed", "timed_out", "test timed out after 1.5 s", "hanging", "", "error"},
    {"prints_and_fails", "failed", "", "1 + 1 == 3", "context <for> the \"failure\" & more", "", "failure"},
    {"hostile_bytes", "failed", "", "]]> end", "bad\uFFFD(", "sur\uFFFD", "failure"},
    {"prints_and_passes", "ok", "", "", "to stdout", "to stderr", ""},
    {"passes", "ok", "", "", "", "", ""},
    {"ignored_one", "ignored", "", "", "", "", "skipped"},
};

// A sanitizer catches the fault itself and exits with its own status and report.
bool sanitizer_caught_segfault(const nlohmann::json& event) {
  return event.value("message", "").contains("exited with status") && event.value("stderr", "").contains("SEGV");
}

// Children are started by executing the harness again, not by the fork server.
constexpr const char* by_exec = "HARNESS_TEST_ISOLATE_BY_EXEC=1";

const std::vector<std::string> isolated = {"--isolate", "--timeout", "1.5", "--test-threads", "4", "--color", "never"};

std::vector<std::string> args(std::vector<std::string> more) {
  more.insert(more.begin(), isolated.begin(), isolated.end());
  return more;
}

// Each test as the fork server copies it, and as the harness executed again runs it.
TEST(Isolation, JsonReportsEachTestAsWhatItDid) {
  for (const std::string started : {"copied", "executed"}) {
    SCOPED_TRACE(started);
    const ProcessResult run = run_process(ISOLATION_FIXTURE, args({"--format", "json"}),
                                          with_environment(started == "copied" ? std::vector<std::string>{}
                                                                               : std::vector<std::string>{by_exec}));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    // Not const: a summary without a count reads it as null, which fails the comparison.
    JsonReport report = read_json_report(run.out);  // throws on ill-formed JSON or UTF-8
    ASSERT_EQ(report.by_name.size(), std::size(expected_results));
    for (const Expected& want : expected_results) {
      SCOPED_TRACE(want.name);
      const nlohmann::json& event = report.by_name.at(want.name);
      EXPECT_EQ(event["event"], want.event);
      EXPECT_EQ(event.value("failure_kind", ""), want.failure_kind);
      if (!(want.name == "crash_segfault" && sanitizer_caught_segfault(event))) {
        EXPECT_TRUE(event.value("message", "").contains(want.message)) << event.dump();
        EXPECT_TRUE(event.value("stderr", "").contains(want.err)) << event.dump();
      }
      EXPECT_TRUE(event.value("stdout", "").contains(want.out)) << event.dump();
    }
    EXPECT_EQ(report.summary["passed"], 2);
    EXPECT_EQ(report.summary["failed"], 8);
    EXPECT_EQ(report.summary["ignored"], 1);
  }
}

// The console report and the JUnit file of one run.
TEST(Isolation, ConsoleAndJunitReportEachTestAsWhatItDid) {
  const std::string log = temporary_path("isolation.xml");
  const ProcessResult run = run_process(ISOLATION_FIXTURE, args({"--format", "junit", "--logfile", log}));
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const ProcessResult valid = run_process(XMLLINT, {"--noout", "--schema", JUNIT_XSD, log});
  EXPECT_EQ(valid.exit_code, 0) << valid.err;

  EXPECT_TRUE(run.out.contains("test result: FAILED. 2 passed; 8 failed; 1 ignored; 0 filtered out; finished in"))
      << run.out;
  EXPECT_EQ(xpath(log, "string(/testsuites/testsuite/@tests)"), "11");
  EXPECT_EQ(xpath(log, "string(/testsuites/testsuite/@errors)"), "6");
  EXPECT_EQ(xpath(log, "string(/testsuites/testsuite/@failures)"), "2");
  EXPECT_EQ(xpath(log, "string(/testsuites/testsuite/@skipped)"), "1");
  for (const Expected& want : expected_results) {
    SCOPED_TRACE(want.name);
    const std::string test_case = "//testcase[@name='" + want.name + "']";
    EXPECT_EQ(xpath(log, "name(" + test_case + "/*[self::failure or self::error or self::skipped])"), want.junit);
    const bool sanitized = want.name == "crash_segfault" && run.out.contains("Sanitizer");
    if (want.name == "hostile_bytes") continue;  // its bytes are checked escaped in the JSON test and the schema
    EXPECT_TRUE(run.out.contains("test " + want.name + " ... " +
                                 (want.event == "ok"        ? "ok"
                                  : want.event == "ignored" ? "ignored"
                                                            : "FAILED")));
    if (!want.message.empty() && !sanitized) {
      EXPECT_TRUE(run.out.contains(want.message)) << run.out;
      EXPECT_TRUE(xpath(log, "string(" + test_case + "/*/@message)").contains(want.message));
    }
    if (!want.out.empty()) {
      if (want.event == "failed") {
        EXPECT_TRUE(run.out.contains("---- " + want.name + " stdout ----\n" + want.out)) << run.out;
      }
      EXPECT_TRUE(xpath(log, "string(" + test_case + "/system-out)").contains(want.out));
    }
    if (!want.err.empty() && !sanitized) {
      EXPECT_TRUE(xpath(log, "string(" + test_case + "/system-err)").contains(want.err));
    }
  }
  // Passed tests' output shows in the console only with --show-output.
  EXPECT_FALSE(run.out.contains("to stdout")) << run.out;
  std::remove(log.c_str());
}

TEST(Isolation, ShowOutputShowsPassedTestsOutput) {
  const ProcessResult run = run_process(ISOLATION_FIXTURE, args({"--show-output", "prints_and_passes"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(
      run.out.contains("successes:\n\n---- prints_and_passes stdout ----\nto stdout\n"
                       "---- prints_and_passes stderr ----\nto stderr\n"))
      << run.out;
}

}  // namespace
}  // namespace harness_tests
