// What a run in threads reports when the process does not end normally:
// killed while a test hangs, the report so far is out already; ended by a
// test's exit(), quick_exit() or crash, the report is completed and the
// status is a failure; ended by _exit(), which nothing in the process can
// see, the report visibly lacks its end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <sstream>

#include "live_process.hpp"
#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

using namespace std::chrono_literals;

// Longer than any wait for a report line should need, short enough to fail quickly.
constexpr auto patience = 10s;

struct StallCase {
  const char* name;
  const char* tests;  // the filter
  std::vector<std::string> args;
  std::vector<std::string> lines;  // what must be out while the third test hangs
};

// What must be out while stall_3_hangs hangs, on one thread or several.
const std::vector<std::string> stall_pretty = {"\nrunning 3 tests\n", "test stall_1_passes ... ok\n",
                                               "test stall_2_fails ... FAILED\n"};
const std::vector<std::string> stall_json = {R"({"type":"suite","event":"started","test_count":3})",
                                             R"({"type":"test","event":"ok","name":"stall_1_passes")",
                                             R"({"type":"test","event":"failed","name":"stall_2_fails")",
                                             R"({"type":"test","event":"started","name":"stall_3_hangs"})"};

const StallCase stall_cases[] = {
    {"pretty_one_thread", "stall_", {"--test-threads", "1"}, stall_pretty},
    {"pretty_threads", "stall_", {"--test-threads", "4"}, stall_pretty},
    {"json_one_thread", "stall_", {"--test-threads", "1", "--format", "json"}, stall_json},
    {"json_threads", "stall_", {"--test-threads", "4", "--format", "json"}, stall_json},
    {"pretty_one_thread_after_quick_tests",
     "late_hang_",
     {"--test-threads", "1"},
     {"\nrunning 22 tests\n", "test late_hang_1_quick/20 ... ok\n", "test late_hang_2_fails ... FAILED\n"}},
    {"json_one_thread_after_quick_tests",
     "late_hang_",
     {"--test-threads", "1", "--format", "json"},
     {R"({"type":"test","event":"ok","name":"late_hang_1_quick/20")",
      R"({"type":"test","event":"failed","name":"late_hang_2_fails")",
      R"({"type":"test","event":"started","name":"late_hang_3_hangs"})"}},
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class Stall : public testing::TestWithParam<StallCase> {};

// A run killed while its third test hangs, as a CI timeout kills it, has
// written out everything before: no event comes to push it out.
TEST_P(Stall, ReportSoFarIsOutWhileATestHangs) {
  const StallCase& c = GetParam();
  std::vector<std::string> args = {c.tests, "--color", "never"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  LiveProcess run(ABNORMAL_END_FIXTURE, args);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (const std::string& line : c.lines) {
    run.read_until(line, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  }
  run.kill();
  EXPECT_EQ(run.wait(), 128 + SIGKILL);
  for (const std::string& line : c.lines) EXPECT_TRUE(run.out().contains(line)) << line << " in:\n" << run.out();
  EXPECT_FALSE(run.out().contains("test result:")) << run.out();
}

INSTANTIATE_TEST_SUITE_P(Reports, Stall, testing::ValuesIn(stall_cases),
                         [](const testing::TestParamInfo<StallCase>& param) { return param.param.name; });

bool valid_junit(const std::string& file) {
  return run_process(XMLLINT, {"--noout", "--schema", JUNIT_XSD, file}).exit_code == 0;
}

// One run with the pretty report on standard output and `format` in a log file.
struct CutShortRun {
  int status;
  std::string pretty;
  std::string log;
  std::string log_path;
};

CutShortRun run_cut_short(std::vector<std::string> args, const std::string& format) {
  const std::string log = temporary_path("cut_short." + format);
  args.insert(args.end(), {"--color", "never", "--format", format, "--logfile", log});
  LiveProcess run(ABNORMAL_END_FIXTURE, args);
  const int status = run.wait();
  EXPECT_EQ(run.err().find("error"), std::string::npos) << run.err();
  return {status, run.out(), read_file(log), log};
}

struct ExitCase {
  const char* test;
  const char* cause;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.test; }

const ExitCase exit_cases[] = {
    {"exit_3_calls_exit", "exit() was called"},
    {"exit_3_calls_quick_exit", "quick_exit() was called"},
    {"exit_3_thread_calls_exit", "exit() was called"},
};

// One thread, so that exit_4 cannot start on another while exit_3's thread gets going.
std::vector<std::string> exit_run(const char* test) {
  return {"--exact", "exit_1_passes", "exit_2_fails", test, "exit_4_not_reached", "--test-threads", "1"};
}

class ProcessExit : public testing::TestWithParam<ExitCase> {};

// exit(0) while a test runs fails the run: that test failed, the one after
// it not run, the report complete in every format.
TEST_P(ProcessExit, FailsTheRunningTestAndCompletesTheReport) {
  const ExitCase& c = GetParam();
  const std::string test = c.test;
  const std::string headline = std::string("test process exited: ") + c.cause;
  const std::string message = headline + " while the test was running";

  const CutShortRun json = run_cut_short(exit_run(c.test), "json");
  EXPECT_EQ(json.status, 1);
  for (const std::string line : {"test exit_1_passes ... ok\n", "test exit_2_fails ... FAILED\n"}) {
    EXPECT_TRUE(json.pretty.contains(line)) << line << json.pretty;
  }
  EXPECT_TRUE(json.pretty.contains("test " + test + " did not finish: " + c.cause + "\n")) << json.pretty;
  EXPECT_TRUE(json.pretty.contains("\n---- " + test + " ----\ncrates/harness/tests/abnormal_end_fixture.cpp:"))
      << json.pretty;
  EXPECT_TRUE(json.pretty.contains(": " + message + "\n")) << json.pretty;
  EXPECT_TRUE(json.pretty.contains("\nfailures:\n    exit_2_fails\n    " + test + "\n")) << json.pretty;
  EXPECT_TRUE(json.pretty.contains(
      "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 37 filtered out; 1 not run; finished in "))
      << json.pretty;
  EXPECT_TRUE(json.pretty.ends_with("s\n\n")) << json.pretty;

  const JsonReport report = read_json_report(json.log);  // throws on a line cut short
  const auto& events = report.by_name;
  EXPECT_EQ(events.at("exit_1_passes")["event"], "ok");
  EXPECT_EQ(events.at("exit_2_fails")["event"], "failed");
  EXPECT_EQ(events.at(test)["event"], "failed");
  EXPECT_EQ(events.at(test)["failure_kind"], "crashed");
  EXPECT_EQ(events.at(test)["message"], message);
  EXPECT_EQ(events.at("exit_4_not_reached")["event"], "not_run");
  const nlohmann::json& suite = report.summary;
  EXPECT_EQ(suite["event"], "failed");
  EXPECT_EQ(suite["passed"], 1);
  EXPECT_EQ(suite["failed"], 2);
  EXPECT_EQ(suite["not_run"], 1);
  EXPECT_EQ(suite["cut_short"], headline);
  std::remove(json.log_path.c_str());

  const CutShortRun junit = run_cut_short(exit_run(c.test), "junit");
  EXPECT_EQ(junit.status, 1);
  EXPECT_TRUE(valid_junit(junit.log_path)) << junit.log;
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@tests)"), "4");
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@failures)"), "1");
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@errors)"), "1");
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@skipped)"), "1");
  EXPECT_EQ(xpath(junit.log_path, "string(//testcase[@name='" + test + "']/error/@type)"), "crash");
  EXPECT_EQ(xpath(junit.log_path, "string(//testcase[@name='" + test + "']/error/@message)"), message);
  EXPECT_EQ(xpath(junit.log_path, "string(//testcase[@name='exit_4_not_reached']/skipped/@message)"), "not run");
  std::remove(junit.log_path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Calls, ProcessExit, testing::ValuesIn(exit_cases),
                         [](const testing::TestParamInfo<ExitCase>& param) { return std::string(param.param.test); });

// _exit() ends the process with no code of the harness running: its report
// shows it by what it lacks, and --isolate is the way to a report of it.
TEST(ProcessExit, UnderscoreExitLeavesTheReportVisiblyUnfinished) {
  const std::vector<std::string> args = exit_run("exit_3_calls_underscore_exit");
  const CutShortRun json = run_cut_short(args, "json");
  EXPECT_EQ(json.status, 0);  // what _exit(0) says, which the harness cannot change
  EXPECT_FALSE(json.pretty.contains("test result:")) << json.pretty;
  std::istringstream lines(json.log);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.contains(R"("type":"suite")") && !line.contains(R"("event":"started")")) << line;
  }
  std::remove(json.log_path.c_str());

  const CutShortRun junit = run_cut_short(args, "junit");
  EXPECT_EQ(junit.status, 0);
  EXPECT_FALSE(junit.log.contains("</testsuites>")) << junit.log;
  std::remove(junit.log_path.c_str());
}

struct CrashCase {
  const char* test;
  int signal;
  const char* cause;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.test; }

const CrashCase crash_cases[] = {
    {"crash_5_segfaults", SIGSEGV, "SIGSEGV (Segmentation fault)"},
    {"crash_5_aborts", SIGABRT, "SIGABRT (Aborted)"},
};

// Three threads: crash_1 passes and crash_2 fails on the first; crash_3 and
// crash_4 hang on the others as they come free; crash_5 then crashes, and
// crash_6 finds no thread.
std::vector<std::string> crash_run(const char* test) {
  return {"--exact",
          "crash_1_passes",
          "crash_2_fails",
          "crash_3_hangs",
          "crash_4_hangs",
          test,
          "crash_6_not_reached",
          "--test-threads",
          "3"};
}

class Crash : public testing::TestWithParam<CrashCase> {};

// A crash on one of several threads: every running test failed, the rest
// not run, the report complete in every format, and the process still dies
// of the signal.
TEST_P(Crash, FailsTheRunningTestsAndCompletesTheReport) {
  const CrashCase& c = GetParam();
  const std::string headline = std::string("test process crashed: ") + c.cause;
  const std::string message = headline + " while the test was running";
  const std::vector<std::string> running = {"crash_3_hangs", "crash_4_hangs", c.test};

  const CutShortRun json = run_cut_short(crash_run(c.test), "json");
  EXPECT_EQ(json.status, 128 + c.signal);
  for (const std::string line : {"test crash_1_passes ... ok\n", "test crash_2_fails ... FAILED\n"}) {
    EXPECT_TRUE(json.pretty.contains(line)) << line << json.pretty;
  }
  std::string failure_list = "\nfailures:\n    crash_2_fails\n";
  for (const std::string& test : running) {
    EXPECT_TRUE(json.pretty.contains("test " + test + " crashed: " + c.cause + "\n")) << json.pretty;
    failure_list += "    " + test + "\n";
  }
  EXPECT_TRUE(json.pretty.contains(failure_list)) << json.pretty;
  EXPECT_TRUE(json.pretty.contains(
      "\ntest result: FAILED. 1 passed; 4 failed; 0 ignored; 35 filtered out; 1 not run; finished in "))
      << json.pretty;

  const JsonReport report = read_json_report(json.log);  // throws on a line cut short
  const auto& events = report.by_name;
  EXPECT_EQ(events.at("crash_1_passes")["event"], "ok");
  EXPECT_EQ(events.at("crash_2_fails")["event"], "failed");
  for (const std::string& test : running) {
    EXPECT_EQ(events.at(test)["event"], "failed") << test;
    EXPECT_EQ(events.at(test)["failure_kind"], "crashed") << test;
    EXPECT_EQ(events.at(test)["message"], message) << test;
  }
  EXPECT_EQ(events.at("crash_6_not_reached")["event"], "not_run");
  EXPECT_EQ(report.summary["failed"], 4);
  EXPECT_EQ(report.summary["not_run"], 1);
  EXPECT_EQ(report.summary["cut_short"], headline);
  std::remove(json.log_path.c_str());

  const CutShortRun junit = run_cut_short(crash_run(c.test), "junit");
  EXPECT_EQ(junit.status, 128 + c.signal);
  EXPECT_TRUE(valid_junit(junit.log_path)) << junit.log;
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@tests)"), "6");
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@failures)"), "1");
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@errors)"), "3");
  EXPECT_EQ(xpath(junit.log_path, "string(/testsuites/testsuite/@skipped)"), "1");
  for (const std::string& test : running) {
    EXPECT_EQ(xpath(junit.log_path, "string(//testcase[@name='" + test + "']/error/@message)"), message) << test;
  }
  EXPECT_EQ(xpath(junit.log_path, "string(//testcase[@name='crash_6_not_reached']/skipped/@message)"), "not run");
  std::remove(junit.log_path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Signals, Crash, testing::ValuesIn(crash_cases),
                         [](const testing::TestParamInfo<CrashCase>& param) { return std::string(param.param.test); });

}  // namespace
}  // namespace harness_tests
