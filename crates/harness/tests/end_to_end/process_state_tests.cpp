// Tests that change the process they run in, as real test code does, cannot
// fake or lose the run's verdict: a child they fork runs nothing of the
// harness and writes no report; a test that resets the fatal signals'
// handlers, blocks SIGSEGV or disables the alternate stack leaves a later
// crash reported in full; one that closes every descriptor and opens files in
// their numbers gets no report in its files, and the run says the report was
// lost.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

const std::string returned_line =
    " returned into the harness; a process a test forks must end with _exit() or by "
    "executing a program\n";

struct ForkCase {
  const char* name;
  const char* test;
  std::vector<std::string> args;         // more than the run's
  std::vector<std::string> environment;  // "NAME=value" entries
  bool returned;                         // the child came back into the harness
};

const ForkCase fork_cases[] = {
    {"child_returns", "fork_child_returns", {}, {}, true},
    {"child_throws", "fork_child_throws", {}, {}, true},
    {"child_exits", "fork_child_exits", {}, {}, false},
    {"child_aborts", "fork_child_aborts", {}, {}, false},
    {"child_returns_one_thread", "fork_child_returns", {"--test-threads", "1"}, {}, true},
    {"child_exits_one_thread", "fork_child_exits", {"--test-threads", "1"}, {}, false},
    {"isolated_child_returns", "fork_child_returns", {"--isolate"}, {}, true},
    {"isolated_child_throws", "fork_child_throws", {"--isolate"}, {}, true},
    {"executed_child_returns", "fork_child_returns", {"--isolate"}, {"HARNESS_TEST_ISOLATE_BY_EXEC=1"}, true},
};

void PrintTo(const ForkCase& c, std::ostream* out) { *out << c.name; }

class ForkingTest : public testing::TestWithParam<ForkCase> {};

// The run of the forking test beside one that fails has one report, in each
// stream, of the parent's two tests: the forking one passed, the other failed.
TEST_P(ForkingTest, LeavesTheParentsVerdictAlone) {
  const ForkCase& c = GetParam();
  const std::string console = temporary_path(std::string("fork_") + c.name + ".xml");
  const std::string runner_file = temporary_path(std::string("fork_runner_") + c.name + ".xml");
  std::vector<std::string> args = {"--exact", c.test, "fork_sibling_fails", "--show-output", "--format", "junit"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<std::string> environment = c.environment;
  environment.push_back("XML_OUTPUT_FILE=" + runner_file);
  const ProcessResult run = run_process(PROCESS_STATE_FIXTURE, args, with_environment(environment));
  write_file(console, run.out);

  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  for (const std::string& file : {console, runner_file}) {
    SCOPED_TRACE(file);
    const ProcessResult valid = run_process(XMLLINT, {"--noout", file});
    EXPECT_EQ(valid.exit_code, 0) << valid.err;
    EXPECT_EQ(xpath(file, "count(//testsuites)"), "1");
    EXPECT_EQ(xpath(file, "count(//testcase)"), "2");
    EXPECT_EQ(xpath(file, "count(//testcase[@name='" + std::string(c.test) + "']/*[self::failure or self::error])"),
              "0");
    EXPECT_EQ(xpath(file, "count(//testcase[@name='fork_sibling_fails']/failure)"), "1");
  }
  std::remove(console.c_str());
  std::remove(runner_file.c_str());

  const std::string line = std::string("error: a forked process of test ") + c.test + returned_line;
  // Captured, in threads as isolated: in the report, its test's (or, while
  // the other test ran too, the run's).
  EXPECT_EQ(occurrences(run.out, line), c.returned ? 1u : 0u) << run.out << run.err;
  EXPECT_FALSE(run.out.contains("before the test finished")) << run.out;
  EXPECT_FALSE(run.out.contains("test process")) << run.out;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(ProcessState, ForkingTest, testing::ValuesIn(fork_cases),
                         [](const testing::TestParamInfo<ForkCase>& param) { return param.param.name; });

// The console's summary too, ours and GoogleTest's: one, and failed.
TEST(ForkingTest, TheConsoleHasOneSummary) {
  for (const bool gtest : {false, true}) {
    SCOPED_TRACE(gtest ? "GoogleTest's console" : "ours");
    std::vector<std::string> args = {"--exact", "fork_child_returns", "fork_sibling_fails", "--color", "never"};
    if (gtest) {
      args = {"--gtest_filter=process_state_fixture.fork_child_returns:process_state_fixture.fork_sibling_fails",
              "--gtest_color=no"};
    }
    const ProcessResult run = run_process(PROCESS_STATE_FIXTURE, args);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    const std::string summary = gtest ? "[  PASSED  ] " : "test result: ";
    EXPECT_EQ(occurrences(run.out, summary), 1u) << run.out;
    EXPECT_TRUE(
        run.out.contains(gtest ? "[  FAILED  ] 1 test, listed below:" : "test result: FAILED. 1 passed; 1 failed"))
        << run.out;
  }
}

struct SignalStateCase {
  const char* name;
  const char* change;  // the test that changes the process's signal state
  const char* crash;   // the later test that crashes
  const char* cause;
};

const SignalStateCase signal_state_cases[] = {
    {"handlers_reset", "signals_1_reset_handlers", "signals_2_segfaults", "SIGSEGV (Segmentation fault)"},
    {"segv_blocked", "signals_1_block_segv", "signals_2_segfaults", "SIGSEGV (Segmentation fault)"},
    {"alternate_stack_disabled", "signals_1_disable_alternate_stack", "signals_2_overflows_stack",
     "SIGSEGV (Segmentation fault)"},
};

void PrintTo(const SignalStateCase& c, std::ostream* out) { *out << c.name; }

class SignalState : public testing::TestWithParam<SignalStateCase> {};

// On one thread, so that a change to the thread's own state reaches the crash.
TEST_P(SignalState, ALaterCrashIsReportedInFull) {
  const SignalStateCase& c = GetParam();
  const std::string log = temporary_path(std::string("signals_") + c.name + ".json");
  const ProcessResult run = run_process(PROCESS_STATE_FIXTURE,
                                        {"--exact", c.change, c.crash, "signals_3_not_reached", "--test-threads", "1",
                                         "--color", "never", "--format", "json", "--logfile", log});
  EXPECT_EQ(run.exit_code, 128 + SIGSEGV) << run.out << run.err;
  EXPECT_TRUE(run.out.contains(std::string("test ") + c.crash + " crashed: " + c.cause + "\n")) << run.out;
  EXPECT_TRUE(run.out.contains("\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; ")) << run.out;
  const JsonReport json = read_json_report(read_file(log));
  std::remove(log.c_str());
  ASSERT_FALSE(json.summary.is_null());
  EXPECT_EQ(json.summary["event"], "failed");
  EXPECT_EQ(json.by_name.at(c.change)["event"], "ok");
  EXPECT_EQ(json.by_name.at(c.crash)["failure_kind"], "crashed");
  EXPECT_EQ(json.by_name.at("signals_3_not_reached")["event"], "not_run");
}

INSTANTIATE_TEST_SUITE_P(ProcessState, SignalState, testing::ValuesIn(signal_state_cases),
                         [](const testing::TestParamInfo<SignalStateCase>& param) { return param.param.name; });

// A test that runs out of stack on a thread the run started, while another
// runs on the calling thread, ends the run as on the calling thread: the
// guard page below the thread's stack stops it, and the handler runs on the
// thread's alternate stack.
TEST(SignalState, AStackOverflowOnAThreadOfTheRunIsReportedInFull) {
  const std::string log = temporary_path("signals_overflow_on_a_thread.json");
  const ProcessResult run = run_process(
      PROCESS_STATE_FIXTURE, {"--exact", "signals_0_holds_the_calling_thread", "signals_2_overflows_stack",
                              "--test-threads", "2", "--color", "never", "--format", "json", "--logfile", log});
  EXPECT_EQ(run.exit_code, 128 + SIGSEGV) << run.out << run.err;
  const JsonReport json = read_json_report(read_file(log));
  std::remove(log.c_str());
  ASSERT_FALSE(json.summary.is_null());
  EXPECT_EQ(json.summary["cut_short"], "test process crashed: SIGSEGV (Segmentation fault)");
  // The calling thread's test was still running: the overflow was elsewhere.
  for (const char* name : {"signals_0_holds_the_calling_thread", "signals_2_overflows_stack"}) {
    EXPECT_EQ(json.by_name.at(name)["failure_kind"], "crashed") << name;
  }
}

struct DescriptorsCase {
  const char* name;
  const char* test;
  std::vector<std::string> args;
};

// Captured, standard error is among the descriptors the test closes: the
// run's copy of it, which it is put back from, is high up.
const DescriptorsCase descriptors_cases[] = {
    {"files_opened", "descriptors_1_closed_and_files_opened", {"--nocapture"}},
    {"every_number_taken", "descriptors_1_closed_and_every_number_taken", {"--nocapture"}},
    {"files_opened_as_gtest", "descriptors_1_closed_and_files_opened", {"--nocapture", "--gtest_color=no"}},
    {"files_opened_captured", "descriptors_1_closed_and_files_opened", {}},
    {"every_number_taken_captured", "descriptors_1_closed_and_every_number_taken", {}},
};

void PrintTo(const DescriptorsCase& c, std::ostream* out) { *out << c.name; }

class ClosedDescriptors : public testing::TestWithParam<DescriptorsCase> {};

// The report and the log are lost, which the status and, unless it was lost
// too, standard error say; the test's files hold nothing of them.
TEST_P(ClosedDescriptors, TheReportIsLostNotWrittenIntoTheTestsFiles) {
  const DescriptorsCase& c = GetParam();
  const TemporaryFolder folder(std::string("descriptors_") + c.name);
  const std::string log = folder / "log.xml";
  std::vector<std::string> args = {"--exact", c.test, "descriptors_2_passes", "--format", "junit", "--logfile", log};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProcessResult run = run_process(PROCESS_STATE_FIXTURE, args,
                                        with_environment({"PROCESS_STATE_DIR=" + folder / ""}));
  EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
  const bool captured = std::ranges::find(c.args, "--nocapture") == c.args.end();
  EXPECT_EQ(run.err, captured ? ""
                              : "error: cannot write the report to standard output: Bad file descriptor\n"
                                "error: cannot write the report to log file '" +
                                    log + "': Bad file descriptor\n");
  for (const auto& entry : std::filesystem::directory_iterator(folder / "")) {
    if (entry.path().filename() == "log.xml") continue;
    EXPECT_EQ(read_file(entry.path().string()), "") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(ProcessState, ClosedDescriptors, testing::ValuesIn(descriptors_cases),
                         [](const testing::TestParamInfo<DescriptorsCase>& param) { return param.param.name; });

}  // namespace
}  // namespace harness_tests
