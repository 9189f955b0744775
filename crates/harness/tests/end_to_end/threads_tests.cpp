// The threads of an in-process run, seen from threads_fixture's reports: as
// many threads as --test-threads run side by side, --fail-fast on many threads
// reports every test once, and the watchdog names each test that runs past
// --timeout, once, before its result.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

TEST(Threads, AsManyAsAskedForRunSideBySide) {
  const ProcessResult run = run_process(THREADS_FIXTURE, {"--test-threads", "8", "--color", "never", "side_by_side_"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.contains("test result: ok. 8 passed; 0 failed;")) << run.out;
}

// The not-run reports come from every thread at once; each test is reported
// once all the same, and the summary counts what was reported.
TEST(Threads, FailFastReportsEveryTestOnce) {
  const ProcessResult run = run_process(THREADS_FIXTURE,
                                        {"--format", "json", "--fail-fast", "--test-threads", "8", "fail_fast_"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");  // nothing from a sanitizer either
  const JsonReport report = read_json_report(run.out);
  std::map<std::string, std::string> outcomes;
  std::map<std::string, std::size_t> counts;
  for (const nlohmann::json& event : report.results) {
    EXPECT_TRUE(outcomes.emplace(event["name"], event["event"]).second) << "reported twice: " << event["name"];
    ++counts[event["event"]];
  }
  ASSERT_EQ(outcomes.size(), 64u) << run.out;
  EXPECT_EQ(outcomes["fail_fast_10"], "failed");
  EXPECT_EQ(counts["failed"], 1u);
  EXPECT_EQ(counts["ok"] + counts["failed"] + counts["not_run"], 64u);
  EXPECT_GT(counts["not_run"], 0u);
  EXPECT_EQ(report.summary.value("passed", 0u), counts["ok"]);
  EXPECT_EQ(report.summary.value("failed", 0u), 1u);
  EXPECT_EQ(report.summary.value("not_run", 0u), counts["not_run"]);
}

// The lines that name `test` as slow, and where its result line stands among `lines`.
struct SlowReport {
  std::vector<std::size_t> warnings;
  std::size_t result = std::string::npos;
};

SlowReport slow_report(const std::vector<std::string>& lines, const std::string& test) {
  SlowReport report;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("test " + test + " has been running")) {
      EXPECT_EQ(lines[i], "test " + test + " has been running for over 0.05 s");
      report.warnings.push_back(i);
    }
    if (lines[i].starts_with("test " + test + " ... ")) report.result = i;
  }
  return report;
}

TEST(InProcessTimeout, WarnsOnceForTheSlowTestOnly) {
  const ProcessResult run = run_process(THREADS_FIXTURE, {"--timeout", "0.05", "--test-threads", "2", "--color",
                                                          "never", "--exact", "slow_first", "then_quick"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const std::vector<std::string> lines = lines_of(run.out);
  const SlowReport slow = slow_report(lines, "slow_first");
  ASSERT_EQ(slow.warnings.size(), 1u) << run.out;
  EXPECT_LT(slow.warnings[0], slow.result) << run.out;
  EXPECT_TRUE(slow_report(lines, "then_quick").warnings.empty()) << run.out;
}

// One thread runs both: the second test is watched afresh.
TEST(InProcessTimeout, WarnsForEachSlowTestOnOneThread) {
  const ProcessResult run = run_process(THREADS_FIXTURE, {"--timeout", "0.05", "--test-threads", "1", "--color",
                                                          "never", "--exact", "slow_first", "slow_second"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const std::vector<std::string> lines = lines_of(run.out);
  for (const std::string test : {"slow_first", "slow_second"}) {
    const SlowReport slow = slow_report(lines, test);
    ASSERT_EQ(slow.warnings.size(), 1u) << test << "\n" << run.out;
    EXPECT_LT(slow.warnings[0], slow.result) << test << "\n" << run.out;
  }
}

// Without --isolate a test cannot be killed: it is named once as slow and runs on,
// however small the limit.
TEST(InProcessTimeout, WarnsOnceAndWaits) {
  const ProcessResult run = run_process(GOLDEN_FIXTURE, {"--timeout", "0.000001", "--exact", "adds_up"});
  EXPECT_EQ(run.exit_code, 0);
  // The test may finish before the watchdog looks; when it does not, one warning.
  const std::string warning = "test adds_up has been running for over 1e-06 s\n";
  const auto first = run.out.find(warning);
  if (first != std::string::npos) {
    EXPECT_EQ(run.out.find(warning, first + 1), std::string::npos);
  }
  EXPECT_TRUE(run.out.contains("1 passed")) << run.out;
}

// Past the slow threshold a test is named at each multiple while it runs,
// before its result, in threads and in processes of their own alike; a
// quick test never.
TEST(SlowThreshold, NamesATestAtEachMultipleWhileItRuns) {
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"--test-threads", "1"}, {"--test-threads", "2"}, {"--isolate"}}) {
    std::vector<std::string> args{"--slow", "0.1", "--color", "never", "--exact", "slow_first", "then_quick"};
    args.insert(args.end(), mode.begin(), mode.end());
    const ProcessResult run = run_process(THREADS_FIXTURE, args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::vector<std::string> named;
    std::size_t last_named = 0;
    std::size_t result = 0;
    const std::vector<std::string> lines = lines_of(run.out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with("SLOW ")) {
        named.push_back(lines[i]);
        last_named = i;
      }
      if (lines[i].starts_with("test slow_first ... ")) result = i;
    }
    // The test sleeps 0.3 s: past 0.3 too when the run is slow to end it.
    ASSERT_GE(named.size(), 2u) << mode[0] << "\n" << run.out;
    EXPECT_EQ(named[0], "SLOW [> 0.1 s] slow_first") << mode[0];
    EXPECT_EQ(named[1], "SLOW [> 0.2 s] slow_first") << mode[0];
    if (named.size() > 2) {
      EXPECT_EQ(named[2], "SLOW [> 0.3 s] slow_first") << mode[0];
    }
    EXPECT_LE(named.size(), 3u) << run.out;
    EXPECT_LT(last_named, result) << run.out;
  }
}

TEST(SlowThreshold, IsAnEventOfTheJsonStream) {
  const ProcessResult run = run_process(THREADS_FIXTURE,
                                        {"--slow", "0.1", "--format", "json", "--exact", "slow_first"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(nlohmann::json::parse(lines[2]),
            nlohmann::json::parse(R"({"type":"test","event":"slow","name":"slow_first","limit":0.1,"threshold":0.1})"))
      << run.out;
}

// Tests far too short to count as running long get more threads than the
// calling one from the pace of those finished alone.
TEST(ThreadsPace, QuickTestsGetThreadsFromTheirPace) {
  const std::string threads_file = temporary_path("pace_threads");
  const ProcessResult run = run_process(THREADS_FIXTURE, {"--test-threads", "8", "--color", "never", "pace_"},
                                        with_environment({"PACE_THREADS_FILE=" + threads_file}));
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(read_file(threads_file));
  std::set<std::string> threads;
  for (std::string line; std::getline(lines, line);) threads.insert(line);
  std::remove(threads_file.c_str());
  EXPECT_GT(threads.size(), 1u) << "every pace_ test ran on the calling thread";
}

// A run of one test, as each CTest entry of harness_discover_tests makes,
// starts no thread, whatever the thread count; the test checks it.
TEST(Threads, OneTestRunsWithoutAThreadOfTheRun) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--exact", "alone_on_its_thread"},
                                             {"--test-threads", "8", "--exact", "alone_on_its_thread"},
                                             {"alone_on_its"}}) {
    const ProcessResult run = run_process(THREADS_FIXTURE, args);
    EXPECT_EQ(run.exit_code, 0) << args.front() << "\n" << run.out;
    EXPECT_TRUE(run.out.contains("1 passed")) << run.out;
  }
}

// While the one test left sleeps, the run's own threads (the keeper, the
// watchdog, the threads that ran tests) sleep too: the run costs as much
// CPU as one whose test returns at once, give or take a sixth of the sleep.
struct QuietCase {
  const char* name;
  std::vector<std::string> threads;
};

class ThreadsAtRest : public testing::TestWithParam<QuietCase> {};

TEST_P(ThreadsAtRest, UseNoCpuWhileTheTestSleeps) {
  const auto cpu = [](const std::string& test) {
    std::vector<std::string> args = GetParam().threads;
    args.insert(args.end(), {"--timeout", "10", "--color", "never", "--exact", test, "then_quick"});
    const ProcessResult run = run_process(THREADS_FIXTURE, args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return run.cpu_time;
  };
  const auto sleeping = cpu("quiet_sleep");  // sleeps 600 ms
  const auto quick = cpu("quiet_quick");
  EXPECT_LT(sleeping - quick, std::chrono::milliseconds(100))
      << "sleeping: " << sleeping.count() << " us, quick: " << quick.count() << " us";
}

INSTANTIATE_TEST_SUITE_P(Runs, ThreadsAtRest,
                         testing::Values(QuietCase{"on_threads", {"--test-threads", "2"}},
                                         QuietCase{"on_one_thread", {"--test-threads", "1"}}),
                         [](const testing::TestParamInfo<QuietCase>& run) { return run.param.name; });

}  // namespace
}  // namespace harness_tests
