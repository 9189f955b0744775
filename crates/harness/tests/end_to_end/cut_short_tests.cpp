// A run in threads cut short by a test's exit() or crash after some tests
// were reported already (cut_short_fixture): each test is in the report once,
// the lines that end a TAP stream reach a pipe and a log file, and ending the
// report allocates nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <map>

#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

// Every test's events, in the order reported.
std::map<std::string, std::vector<std::string>> events_by_test(const JsonReport& report) {
  std::map<std::string, std::vector<std::string>> events;
  for (const nlohmann::json& result : report.results) {
    events[result.at("name").get<std::string>()].push_back(result.at("event").get<std::string>());
  }
  return events;
}

struct ReportedOnceCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::vector<std::string>> events;  // each test's, in order
  std::size_t not_run;
  std::size_t ignored;
};

void PrintTo(const ReportedOnceCase& c, std::ostream* out) { *out << c.name; }

class ReportedOnce : public testing::TestWithParam<ReportedOnceCase> {};

// A test reported before the end, as ignored or as left out by --fail-fast,
// is not listed again among the tests the end left unrun.
TEST_P(ReportedOnce, TestsReportedBeforeTheEndAreNotListedAgain) {
  const ReportedOnceCase& c = GetParam();
  const std::string log = temporary_path(std::string("cut_short_once.") + c.name + ".json");
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--color", "never", "--format", "json", "--logfile", log});
  const ProcessResult run = run_process(CUT_SHORT_FIXTURE, args);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const JsonReport report = read_json_report(read_file(log));
  EXPECT_EQ(events_by_test(report), c.events);
  EXPECT_EQ(report.summary.value("not_run", 0), c.not_run) << report.summary.dump();
  EXPECT_EQ(report.summary.value("ignored", 0), c.ignored) << report.summary.dump();
  EXPECT_TRUE(run.out.contains(" " + std::to_string(c.ignored) + " ignored; ")) << run.out;
  EXPECT_TRUE(run.out.contains("; " + std::to_string(c.not_run) + " not run; finished in ")) << run.out;
  std::remove(log.c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, ReportedOnce,
                         testing::Values(ReportedOnceCase{"ignored",
                                                          {"ignored_", "--test-threads", "1"},
                                                          {{"ignored_1", {"ignored"}},
                                                           {"ignored_2_calls_exit", {"failed"}},
                                                           {"ignored_3_not_reached", {"not_run"}}},
                                                          1,
                                                          1},
                                         ReportedOnceCase{"fail_fast",
                                                          {"left_out_", "--test-threads", "2", "--fail-fast"},
                                                          {{"left_out_1_exits_later", {"failed"}},
                                                           {"left_out_2_fails", {"failed"}},
                                                           {"left_out_3", {"not_run"}},
                                                           {"left_out_4", {"not_run"}}},
                                                          2,
                                                          0}),
                         [](const testing::TestParamInfo<ReportedOnceCase>& param) {
                           return std::string(param.param.name);
                         });

struct EndCase {
  const char* test;
  int status;            // the process's: 1 after exit(), 128 + the signal after a crash
  const char* headline;  // why the run ended, as the bail-out says
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.test; }

const EndCase end_cases[] = {
    {"no_allocation_calls_exit", 1, "test process exited: exit() was called"},
    {"no_allocation_segfaults", 128 + SIGSEGV, "test process crashed: SIGSEGV (Segmentation fault)"},
};

class CutShortEnd : public testing::TestWithParam<EndCase> {};

// The end of the report is written out before the process ends, on standard
// output (a pipe) and in the log file: the running test's "not ok" and the
// bail-out, as a TAP reader must see them.
TEST_P(CutShortEnd, TapEndReachesThePipeAndTheLogFile) {
  const EndCase& c = GetParam();
  const std::string expected = std::string("not ok 1 - ") + c.test + "\nBail out! " + c.headline + "\n";
  const ProcessResult piped = run_process(CUT_SHORT_FIXTURE, {"--exact", c.test, "--format", "tap"});
  EXPECT_EQ(piped.exit_code, c.status) << piped.err;
  EXPECT_TRUE(piped.out.ends_with(expected)) << piped.out;

  const std::string log = temporary_path(std::string("cut_short_end.") + c.test + ".tap");
  const ProcessResult logged = run_process(CUT_SHORT_FIXTURE, {"--exact", c.test, "--color", "never", "--format", "tap",
                                                               "--logfile", log});
  EXPECT_EQ(logged.exit_code, c.status) << logged.err;
  EXPECT_TRUE(read_file(log).ends_with(expected)) << read_file(log);
  EXPECT_TRUE(logged.out.contains("\ntest result: FAILED. 0 passed; 1 failed;")) << logged.out;
  std::remove(log.c_str());
}

// Ending the report may run in a signal handler, where allocating can
// deadlock on the allocator's lock that the interrupted thread holds: once
// the test starts to end the process, the fixture ends it at once, with
// status 97, at any allocation.
TEST_P(CutShortEnd, EndingTheReportAllocatesNothing) {
  const EndCase& c = GetParam();
  for (const char* format : {"pretty", "json", "junit", "tap"}) {
    SCOPED_TRACE(format);
    const ProcessResult run = run_process(CUT_SHORT_FIXTURE, {"--exact", c.test, "--format", format});
    EXPECT_EQ(run.exit_code, c.status) << run.err;
    EXPECT_EQ(run.err.find("allocated"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.contains(c.headline)) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, CutShortEnd, testing::ValuesIn(end_cases),
                         [](const testing::TestParamInfo<EndCase>& param) { return std::string(param.param.test); });

}  // namespace
}  // namespace harness_tests
