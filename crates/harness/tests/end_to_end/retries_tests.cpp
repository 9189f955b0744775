// --retries and --flaky-result: retries_fixture's tests fail (or crash) on
// their first try only, or on every try; each run must try them again, in
// this process or in a new child, and report the flaky ones in every format.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

// A run of the fixture with its try counters in a directory of their own.
struct RetriedRun {
  // Exit code and captured output of the finished process; the tests read the run's reports from
  // here.
  ProcessResult result;
  // Path of the directory that the fixture was given in RETRIES_COUNTERS. It outlives the run, so
  // counts can be read after the process has ended.
  std::string counters;

  // Reads the count from the file named after the test. A test without a file counts as 0 tries,
  // so one that never ran gives a plain mismatch instead of an exception from std::stoi. The
  // number does not come from the report, so it can check the attempts the report claims.
  int tries_of(const std::string& name) const {
    const std::filesystem::path path = std::filesystem::path(counters) / name;
    return std::filesystem::exists(path) ? std::stoi(read_file(path)) : 0;
  }
};

// Takes args by value, so the flags added here never reach the caller's vector, which
// FlakyResultDecidesTheStatus goes on editing between runs.
RetriedRun run_retried(const std::string& label, bool isolate, std::vector<std::string> args) {
  const std::string counters = temporary_path(label + (isolate ? ".isolated" : ".in_process") + ".counters");
  // Labels are reused, as by each case of FlakyResultDecidesTheStatus, so the directory is emptied
  // first: no count from an earlier run may be taken for this one's.
  std::filesystem::remove_all(counters);
  std::filesystem::create_directories(counters);
  // In this process a crash would end the run: only a child may crash once.
  args.insert(args.begin(), {"--color", "never", "--test-threads", "2"});
  // Each conditional picks one of two adjacent arguments: isolated runs get --isolate --no-time,
  // the others --skip crashes_once. The two must stay next to each other, because the second is
  // the value of --skip.
  args.insert(args.end(), {isolate ? "--isolate" : "--skip", isolate ? "--no-time" : "crashes_once"});
  return {run_process(RETRIES_FIXTURE, args, with_environment({"RETRIES_COUNTERS=" + counters})), counters};
}

class Retries : public testing::TestWithParam<bool> {
 protected:
  bool isolate() const { return GetParam(); }
  // Isolated, the flaky tests are fails_once and crashes_once; in process, fails_once alone.
  std::size_t flaky_count() const { return isolate() ? 2 : 1; }  // crashes_once runs only isolated
};

TEST_P(Retries, JsonMarksTheFlakyAndKeepsEveryFailedTry) {
  const RetriedRun run = run_retried("json", isolate(), {"--retries", "2", "--format", "json"});
  EXPECT_EQ(run.result.exit_code, 1) << run.result.err;  // always_fails
  const JsonReport json = read_json_report(run.result.out);

  const nlohmann::json& flaky = json.by_name.at("fails_once");
  EXPECT_EQ(flaky["event"], "ok");
  EXPECT_EQ(flaky["flaky"], true);
  // One failed try and one that passed. The second retry allowed by --retries 2 stays unused.
  EXPECT_EQ(flaky["attempts"], 2);
  ASSERT_EQ(flaky["failed_tries"].size(), 1u) << flaky.dump();
  EXPECT_EQ(flaky["failed_tries"][0]["try"], 1);
  EXPECT_TRUE(flaky["failed_tries"][0].value("message", "").contains("attempt >= 2")) << flaky.dump();
  EXPECT_EQ(run.tries_of("fails_once"), 2);

  // Every retry spent, and no more: the last failure is the test's own.
  const nlohmann::json& failed = json.by_name.at("always_fails");
  EXPECT_EQ(failed["event"], "failed");
  EXPECT_FALSE(failed.contains("flaky"));
  // The first try and two retries make 3 attempts. Only the first two are listed in failed_tries,
  // as the third is the record's own message.
  EXPECT_EQ(failed["attempts"], 3);
  EXPECT_EQ(failed["failed_tries"].size(), 2u);
  EXPECT_TRUE(failed.value("message", "").contains("attempt < 0"));
  EXPECT_EQ(run.tries_of("always_fails"), 3);

  // A test that passes at once carries no retry keys, even though retries are on.
  const nlohmann::json& passed = json.by_name.at("passes");
  EXPECT_FALSE(passed.contains("attempts"));
  EXPECT_FALSE(passed.contains("flaky"));
  EXPECT_EQ(run.tries_of("passes"), 1);

  if (isolate()) {
    const nlohmann::json& crashed = json.by_name.at("crashes_once");
    EXPECT_EQ(crashed["flaky"], true);
    EXPECT_EQ(crashed["failed_tries"][0]["failure_kind"], "crashed") << crashed.dump();
  }
  EXPECT_EQ(json.summary["flaky"], flaky_count());
  EXPECT_EQ(json.summary["failed"], 1);
  // Flaky tests count as passed too: with the test passes that makes 2 in process and 3 isolated.
  EXPECT_EQ(json.summary["passed"], flaky_count() + 1);
}

TEST_P(Retries, PrettyAndJunitReportTheFailedTriesAsSurefireDoes) {
  const std::string log = temporary_path(std::string("retries") + (isolate() ? ".isolated" : "") + ".xml");
  // JUnit goes to the log file, which leaves standard output to the pretty format; one run thus
  // serves both halves of this test.
  const RetriedRun run = run_retried("junit", isolate(), {"--retries", "2", "--format", "junit", "--logfile", log});
  EXPECT_EQ(run.result.exit_code, 1) << run.result.err;
  for (const char* schema : {JUNIT_XSD, JENKINS_JUNIT_XSD}) {
    const ProcessResult valid = run_process(XMLLINT, {"--noout", "--schema", schema, log});
    EXPECT_EQ(valid.exit_code, 0) << schema << '\n' << valid.err;
  }
  // Counts the elements of one name directly under a test's testcase. The result is XPath's text,
  // hence the comparisons with strings.
  const auto count = [&](const std::string& test, const std::string& element) {
    return xpath(log, "count(//testcase[@name='" + test + "']/" + element + ")");
  };
  EXPECT_EQ(count("fails_once", "flakyFailure"), "1");
  EXPECT_EQ(count("fails_once", "failure"), "0");
  EXPECT_TRUE(xpath(log, "string(//testcase[@name='fails_once']/flakyFailure/@message)").contains("attempt >= 2"));
  // Three failed tries make one failure and two rerunFailure elements.
  EXPECT_EQ(count("always_fails", "failure"), "1");
  EXPECT_EQ(count("always_fails", "rerunFailure"), "2");
  EXPECT_EQ(count("passes", "*"), "0");
  // Only always_fails counts as a failure of the suite; fails_once does not.
  EXPECT_EQ(xpath(log, "string(/testsuites/testsuite/@failures)"), "1");
  if (isolate()) {
    EXPECT_EQ(count("crashes_once", "flakyError"), "1");
    EXPECT_EQ(xpath(log, "string(//testcase[@name='crashes_once']/flakyError/@type)"), "crash");
  }

  const std::string& pretty = run.result.out;
  EXPECT_TRUE(pretty.contains("test fails_once ... ok (flaky: passed on try 2)\n")) << pretty;
  EXPECT_TRUE(pretty.contains("test always_fails ... FAILED (on each of 3 tries)\n")) << pretty;
  EXPECT_TRUE(pretty.contains("test passes ... ok\n")) << pretty;
  const std::size_t flaky_section = pretty.find("\nflaky tests:\n\n");
  const std::size_t failures_section = pretty.find("\nfailures:\n");
  const std::string heading = "\n---- fails_once try 1 ----\n";
  const std::size_t failed_try = pretty.find(heading);
  // Must hold before the next lines, which compute offsets from this position.
  ASSERT_NE(failed_try, std::string::npos) << pretty;
  // The first line below the heading, without its newline: where the try failed and why.
  const std::string where = pretty.substr(failed_try + heading.size(),
                                          pretty.find('\n', failed_try + heading.size()) - failed_try - heading.size());
  EXPECT_TRUE(where.starts_with("crates/harness/tests/retries_fixture.cpp:")) << where;
  EXPECT_TRUE(where.ends_with(": assertion failed: attempt >= 2")) << where;
  EXPECT_LT(flaky_section, failed_try) << pretty;
  EXPECT_LT(failed_try, failures_section) << pretty;
  // In process this reads "2 passed; 1 flaky; 1 failed;", isolated "3 passed; 2 flaky; 1 failed;".
  EXPECT_TRUE(pretty.contains(std::to_string(flaky_count() + 1) + " passed; " + std::to_string(flaky_count()) +
                              " flaky; 1 failed;"))
      << pretty;
}

// The run's status when the only failures were followed by a pass, and the
// summaries' verdicts, which agree with it.
TEST_P(Retries, FlakyResultDecidesTheStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--retries", "1"}, 0},
      {{"--retries", "1", "--flaky-result", "pass"}, 0},
      {{"--retries", "1", "--flaky-result", "fail"}, 1},
      {{"--retries", "0"}, 1},  // no retry: the first failure stands
      {{}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Without always_fails, only tests that pass on a second try can fail the run. The format goes
    // last because the later runs replace or drop it from the end.
    args.insert(args.end(), {"--skip", "always_fails", "--format", "json"});
    SCOPED_TRACE(testing::PrintToString(args));
    const RetriedRun run = run_retried("status", isolate(), args);
    EXPECT_EQ(run.result.exit_code, c.status) << run.result.err;
    const JsonReport json = read_json_report(run.result.out);
    // The value after --retries decides; the size check keeps the empty case from being indexed.
    // This differs from the status: with --flaky-result fail the test's event is still ok while
    // the run fails.
    const bool retried = c.args.size() > 1 && c.args[1] != "0";
    EXPECT_EQ(json.by_name.at("fails_once")["event"], retried ? "ok" : "failed");
    EXPECT_EQ(json.by_name.at("fails_once").contains("attempts"), retried);
    EXPECT_EQ(json.summary.contains("flaky"), retried);
    EXPECT_EQ(json.summary["event"], c.status == 0 ? "ok" : "failed") << json.summary.dump();

    // Turns the trailing json into pretty and keeps everything else the same.
    args.back() = "pretty";
    const RetriedRun pretty = run_retried("status.pretty", isolate(), args);
    EXPECT_EQ(pretty.result.exit_code, c.status) << pretty.result.err;
    EXPECT_TRUE(pretty.result.out.contains(c.status == 0 ? "\ntest result: ok. " : "\ntest result: FAILED. "))
        << pretty.result.out;

    // GoogleTest's console: a run that fails lists as failed the tests that
    // failed at first, whether or not a retry passed.
    args.resize(args.size() - 2);
    // With the --format pair gone, this flag is what asks for GoogleTest's console.
    args.emplace_back("--gtest_print_time=0");
    const RetriedRun gtest = run_retried("status.gtest", isolate(), args);
    EXPECT_EQ(gtest.result.exit_code, c.status) << gtest.result.err;
    // The number equals flaky_count() whether the retries were absent or overruled by
    // --flaky-result fail. A run that ends with 0 must not print the line.
    const std::string failed = flaky_count() == 1 ? "\n 1 FAILED TEST\n" : "\n 2 FAILED TESTS\n";
    EXPECT_EQ(gtest.result.out.contains(failed), c.status != 0) << gtest.result.out;
  }
}

// Runs every test in both modes; the names tell them apart where testing::Bool() would give only
// false and true.
INSTANTIATE_TEST_SUITE_P(Runners, Retries, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
  return param.param ? "Isolated" : "InProcess";
});

}  // namespace
}  // namespace harness_tests
