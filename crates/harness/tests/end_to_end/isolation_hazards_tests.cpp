// --isolate against tests that misuse their own process
// (isolation_hazards_fixture): nothing they start may outlive the run, a
// signal to the harness must still give a whole report, and neither closed
// descriptors, an ignored SIGCHLD, a missing pidfd, a flood of output nor a
// killed fork server may cost a test its result or the run its memory. A
// test's process holds the same whether the fork server copied it or the
// harness was executed again.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "report_reading.hpp"
#include "run_process.hpp"
#include "test_files.hpp"

namespace harness_tests {
namespace {

using namespace std::chrono_literals;

constexpr const char* no_pidfd = "HARNESS_TEST_ISOLATE_WITHOUT_PIDFD=1";
constexpr const char* by_exec = "HARNESS_TEST_ISOLATE_BY_EXEC=1";

// One line of HAZARDS_PID_FILE: a process a test started, and who started it.
struct Started {
  pid_t harness;
  pid_t child;
  pid_t started;
};

std::vector<Started> read_started(const std::string& path) {
  std::vector<Started> lines;
  std::ifstream file(path);
  for (Started line{}; file >> line.harness >> line.child >> line.started;) lines.push_back(line);
  return lines;
}

// True once `pid` names no process, or a zombie only, which has ended (reaping
// it is its new parent's business). Waits up to two seconds for it to go.
bool gone(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  do {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (const auto close = text.rfind(')'); close != std::string::npos && text.substr(close, 3) == ") Z") return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void expect_all_gone(const std::vector<Started>& started) {
  for (const Started& line : started) {
    EXPECT_TRUE(gone(line.child)) << "test process " << line.child << " outlived the run";
    EXPECT_TRUE(gone(line.started)) << "process " << line.started << " started by a test outlived the run";
  }
}

struct HazardCase {
  std::string label;
  std::string test;
  std::vector<std::string> args;  // after the common ones, so that a later --timeout counts
  std::vector<std::string> env;
  std::string event;         // the JSON event
  std::string failure_kind;  // empty when none
  std::string message;       // part of the failure message
  bool starts_process;       // the test records a process it started
};

void PrintTo(const HazardCase& c, std::ostream* out) { *out << c.label; }

class Hazard : public testing::TestWithParam<HazardCase> {};

TEST_P(Hazard, IsReportedAsWhatTheTestDidAndLeavesNoProcess) {
  const HazardCase& c = GetParam();
  const std::string pid_file = temporary_path("hazard_" + c.label);
  std::remove(pid_file.c_str());
  std::vector<std::string> args = {"--isolate", "--format", "json", "--timeout", "5", "--exact", c.test};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<std::string> env = c.env;
  env.push_back("HAZARDS_PID_FILE=" + pid_file);

  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE, args, with_environment(env));
  EXPECT_EQ(run.exit_code, c.event == "ok" ? 0 : 1) << run.err;
  const auto events = read_json_report(run.out).by_name;
  ASSERT_TRUE(events.contains(c.test)) << run.out;
  const nlohmann::json& event = events.at(c.test);
  EXPECT_EQ(event["event"], c.event) << event.dump();
  EXPECT_EQ(event.value("failure_kind", ""), c.failure_kind) << event.dump();
  EXPECT_TRUE(event.value("message", "").contains(c.message)) << event.dump();

  const std::vector<Started> started = read_started(pid_file);
  EXPECT_EQ(started.size(), c.starts_process ? 1u : 0u);
  expect_all_gone(started);
  std::remove(pid_file.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Isolation, Hazard,
    testing::Values(
        // A process left behind holding the capture pipes neither delays the
        // result nor outlives the run.
        HazardCase{"left_process", "leaves_background_process", {}, {}, "ok", "", "", true},
        HazardCase{"left_process_without_pidfd", "leaves_background_process", {}, {no_pidfd}, "ok", "", "", true},
        // Nor does a process that left the test's group and session, or its
        // parent too (a daemon), when the test returns or times out.
        HazardCase{"left_process_in_new_session", "leaves_process_in_new_session", {}, {}, "ok", "", "", true},
        HazardCase{"left_daemon", "leaves_daemon", {}, {}, "ok", "", "", true},
        HazardCase{"left_daemon_without_pidfd", "leaves_daemon", {}, {no_pidfd}, "ok", "", "", true},
        HazardCase{"timeout_daemon",
                   "hangs_with_daemon",
                   {"--timeout", "0.5"},
                   {},
                   "failed",
                   "timed_out",
                   "test timed out after 0.5 s",
                   true},
        // A timeout stops the test's whole group, by SIGKILL what ignores SIGTERM.
        HazardCase{"timeout",
                   "hangs_with_background_process",
                   {"--timeout", "0.5"},
                   {},
                   "failed",
                   "timed_out",
                   "test timed out after 0.5 s",
                   true},
        HazardCase{"timeout_sigterm_ignored",
                   "hangs_ignoring_sigterm",
                   {"--timeout", "0.5"},
                   {},
                   "failed",
                   "timed_out",
                   "test timed out after 0.5 s",
                   true},
        HazardCase{"timeout_without_pidfd",
                   "hangs_ignoring_sigterm",
                   {"--timeout", "0.5"},
                   {no_pidfd},
                   "failed",
                   "timed_out",
                   "test timed out after 0.5 s",
                   true},
        // The result channel is not among the descriptors a test may close.
        HazardCase{"closed_descriptors",
                   "closes_descriptors_then_fails",
                   {},
                   {},
                   "failed",
                   "",
                   "assertion failed: after_closing_descriptors",
                   false},
        // Started with SIGCHLD ignored, the harness still learns how each child ended.
        HazardCase{"sigchld_ignored", "passes", {}, {"HAZARDS_IGNORE_SIGCHLD=1"}, "ok", "", "", false},
        HazardCase{"sigchld_ignored_fails",
                   "closes_descriptors_then_fails",
                   {},
                   {"HAZARDS_IGNORE_SIGCHLD=1"},
                   "failed",
                   "",
                   "assertion failed: after_closing_descriptors",
                   false},
        // The same, the harness executed again for each test.
        HazardCase{"left_process_executed", "leaves_background_process", {}, {by_exec}, "ok", "", "", true},
        HazardCase{"left_daemon_executed", "leaves_daemon", {}, {by_exec}, "ok", "", "", true},
        HazardCase{"timeout_daemon_executed",
                   "hangs_with_daemon",
                   {"--timeout", "0.5"},
                   {by_exec},
                   "failed",
                   "timed_out",
                   "test timed out after 0.5 s",
                   true},
        HazardCase{"timeout_sigterm_ignored_executed",
                   "hangs_ignoring_sigterm",
                   {"--timeout", "0.5"},
                   {by_exec},
                   "failed",
                   "timed_out",
                   "test timed out after 0.5 s",
                   true},
        HazardCase{"closed_descriptors_executed",
                   "closes_descriptors_then_fails",
                   {},
                   {by_exec},
                   "failed",
                   "",
                   "assertion failed: after_closing_descriptors",
                   false},
        HazardCase{
            "sigchld_ignored_executed", "passes", {}, {"HAZARDS_IGNORE_SIGCHLD=1", by_exec}, "ok", "", "", false},
        // A signal without a name is named by its number.
        HazardCase{"realtime_signal",
                   "killed_by_realtime_signal",
                   {},
                   {},
                   "failed",
                   "crashed",
                   "test process killed by signal " + std::to_string(SIGRTMIN + 5) + " before the test finished",
                   false},
        HazardCase{"realtime_signal_executed",
                   "killed_by_realtime_signal",
                   {},
                   {by_exec},
                   "failed",
                   "crashed",
                   "test process killed by signal " + std::to_string(SIGRTMIN + 5) + " before the test finished",
                   false}),
    [](const testing::TestParamInfo<HazardCase>& param) { return param.param.label; });

class OutputBeforeExit : public testing::TestWithParam<std::vector<std::string>> {};

// What a test wrote just before its process exited is kept, whether the exit
// shows on a pidfd or is looked for.
TEST_P(OutputBeforeExit, IsKept) {
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE,
                                        {"--isolate", "--format", "json", "--exact", "prints_then_exits"},
                                        with_environment(GetParam()));
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const auto events = read_json_report(run.out).by_name;
  ASSERT_TRUE(events.contains("prints_then_exits")) << run.out;
  const nlohmann::json& event = events.at("prints_then_exits");
  EXPECT_EQ(event.value("message", ""), "test process exited with status 3 before the test finished") << event.dump();
  EXPECT_EQ(event.value("stdout", ""), "last words\n") << event.dump();
}

INSTANTIATE_TEST_SUITE_P(Isolation, OutputBeforeExit,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{no_pidfd},
                                         std::vector<std::string>{by_exec},
                                         std::vector<std::string>{by_exec, no_pidfd}));

struct StartCase {
  std::string label;
  std::string shell;  // run before the harness, in the shell that starts it
  std::string test;
  std::vector<std::string> env;
  std::string output;  // part of the test's standard output
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.label; }

class HostileStart : public testing::TestWithParam<StartCase> {};

// A harness started with its standard input full, or few descriptors,
// gives each test's process neither that input nor too few descriptors for
// its result to survive the test closing those it did not open.
TEST_P(HostileStart, LeavesTheTestItsResult) {
  const StartCase& c = GetParam();
  const std::string script = c.shell + R"( exec "$0" "$@")";
  const ProcessResult run = run_process(
      "/bin/sh", {"-c", script, ISOLATION_HAZARDS_FIXTURE, "--isolate", "--format", "json", "--exact", c.test},
      with_environment(c.env));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto events = read_json_report(run.out).by_name;
  ASSERT_TRUE(events.contains(c.test)) << run.out;
  EXPECT_EQ(events.at(c.test)["event"], "ok") << events.at(c.test).dump();
  EXPECT_TRUE(events.at(c.test).value("stdout", "").contains(c.output)) << events.at(c.test).dump();
}

INSTANTIATE_TEST_SUITE_P(
    Isolation, HostileStart,
    testing::Values(
        StartCase{"input", "echo from the harness |", "sees_a_fresh_process", {}, "standard input: at its end"},
        StartCase{"input_executed",
                  "echo from the harness |",
                  "sees_a_fresh_process",
                  {by_exec},
                  "standard input: at its end"},
        StartCase{"few_descriptors", "ulimit -n 100 &&", "closes_descriptors_then_passes", {}, ""},
        StartCase{"few_descriptors_executed", "ulimit -n 100 &&", "closes_descriptors_then_passes", {by_exec}, ""}),
    [](const testing::TestParamInfo<StartCase>& param) { return param.param.label; });

struct RetryCase {
  std::string label;
  std::string test;
  std::string retries;
  std::string event;
  std::string failure_kind;  // empty when none
  int attempts;
};

void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.label; }

class IsolatedRetry : public testing::TestWithParam<RetryCase> {};

// A try that hangs is killed at the time limit, and the test tried again:
// a test that hangs once is flaky, and one that hangs on a retry still ends.
TEST_P(IsolatedRetry, OfAHangingTryEndsAtTheTimeLimit) {
  const RetryCase& c = GetParam();
  const std::string counters = temporary_path("retry_counters_" + c.label);
  std::filesystem::remove_all(counters);
  std::filesystem::create_directories(counters);
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE,
                                        {"--isolate", "--format", "json", "--timeout", "0.5", "--retries", c.retries,
                                         "--exact", c.test},
                                        with_environment({"HAZARDS_COUNTERS=" + counters}));
  EXPECT_EQ(run.exit_code, c.event == "ok" ? 0 : 1) << run.err;
  const auto events = read_json_report(run.out).by_name;
  ASSERT_TRUE(events.contains(c.test)) << run.out;
  const nlohmann::json& event = events.at(c.test);
  EXPECT_EQ(event["event"], c.event) << event.dump();
  EXPECT_EQ(event.value("failure_kind", ""), c.failure_kind) << event.dump();
  EXPECT_EQ(event.value("attempts", 1), c.attempts) << event.dump();
  EXPECT_EQ(std::stoi(read_file(counters + "/" + c.test)), c.attempts);
  std::filesystem::remove_all(counters);
}

INSTANTIATE_TEST_SUITE_P(Isolation, IsolatedRetry,
                         testing::Values(RetryCase{"hangs_once", "hangs_once", "1", "ok", "", 2},
                                         RetryCase{"hangs_on_retries", "fails_then_hangs", "2", "failed", "timed_out",
                                                   3}),
                         [](const testing::TestParamInfo<RetryCase>& param) { return param.param.label; });

// The output of a try that failed and was tried again goes back to what the
// run may keep: eight retries of a test that writes all a stream keeps leave
// room for the next test's output.
TEST(Isolation, RetriedTriesGiveTheirOutputBack) {
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE,
                                        {"--isolate", "--test-threads", "1", "--format", "json", "--retries", "8",
                                         "--exact", "floods_stdout_and_fails", "says_hello_and_fails"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const auto events = read_json_report(run.out).by_name;
  ASSERT_TRUE(events.contains("floods_stdout_and_fails")) << run.err;
  EXPECT_EQ(events.at("floods_stdout_and_fails").value("attempts", 0), 9);
  ASSERT_TRUE(events.contains("says_hello_and_fails")) << run.err;
  EXPECT_EQ(events.at("says_hello_and_fails").value("stdout", ""), "hello\n");
  EXPECT_EQ(events.at("says_hello_and_fails").value("stderr", ""), "said on standard error\n");
}

// A passed test's output, more on standard error than on standard output,
// goes back whole to what the run may keep once reported: nine that write
// all a stream keeps leave room for the next test's output.
TEST(Isolation, PassedTestsGiveTheirOutputBack) {
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE,
                                        {"--isolate", "--test-threads", "1", "--format", "json", "stderr_flood_"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const auto events = read_json_report(run.out).by_name;
  ASSERT_TRUE(events.contains("stderr_flood_then_hello")) << run.err;
  EXPECT_EQ(events.at("stderr_flood_then_hello").value("stdout", ""), "hello\n");
}

// A failed isolated test's TAP diagnostics hold what it wrote to standard error.
TEST(Isolation, TapDiagnosticsHoldTheCapturedStandardError) {
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE,
                                        {"--isolate", "--format", "tap", "--exact", "says_hello_and_fails"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const std::size_t failed = run.out.find("not ok 1 - says_hello_and_fails");
  ASSERT_NE(failed, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("said on standard error", failed), std::string::npos) << run.out;
}

// The "what: value" lines that sees_a_fresh_process printed, run after
// `before` in one run, isolated, with `env`; the run also writes a log, so
// that the harness holds a descriptor of its own.
std::map<std::string, std::string> fresh_process(const std::vector<std::string>& env,
                                                 const std::vector<std::string>& before = {"passes"}) {
  const std::string log = temporary_path("fresh_process.json");
  std::vector<std::string> args = {"--isolate", "--test-threads", "1", "--format", "json", "--logfile", log, "--exact"};
  args.insert(args.end(), before.begin(), before.end());
  args.push_back("sees_a_fresh_process");
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE, args, with_environment(env));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto events = read_json_report(read_file(log)).by_name;
  std::remove(log.c_str());
  std::map<std::string, std::string> report;
  if (!events.contains("sees_a_fresh_process")) {
    ADD_FAILURE() << run.out;
    return report;
  }
  for (const std::string& line : lines_of(events.at("sees_a_fresh_process").value("stdout", ""))) {
    const auto colon = line.find(": ");
    if (colon != std::string::npos) report[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return report;
}

// This process's descriptors above 2 that stay open on exec, as
// sees_a_fresh_process names them: what the harness it starts inherits.
// `names` without the " (deleted)" the kernel adds to a file removed while
// open: another process (a ctest run in the same build folder) may remove one
// of the harness's inherited files between the child's look and the driver's.
std::string without_deleted_marks(std::string names) {
  constexpr std::string_view mark = " (deleted)";
  for (std::size_t at = names.find(mark); at != std::string::npos; at = names.find(mark, at))
    names.erase(at, mark.size());
  return names;
}

std::string descriptors_kept_on_exec() {
  std::map<int, std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    const int flags = ::fcntl(fd, F_GETFD);
    if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) {
      std::error_code error;
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      kept[fd] = target.starts_with("pipe:") ? "pipe" : target;
    }
  }
  std::string names;
  for (const auto& [fd, name] : kept) names += (names.empty() ? "" : ", ") + name;
  return names.empty() ? "none" : names;
}

int cpus_of_this_process() {
  cpu_set_t cpus;
  return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
}

// What executing the harness gave a test's process, a copy has too: the same
// descriptors, signal dispositions and mask, and nothing an earlier test did.
TEST(Isolation, ATestsProcessIsTheSameCopiedOrExecuted) {
  for (const std::vector<std::string>& env : {std::vector<std::string>{}, {"HAZARDS_IGNORE_SIGCHLD=1"}}) {
    SCOPED_TRACE(env.empty() ? "as started" : env.front());
    std::map<std::string, std::string> copied = fresh_process(env);
    std::vector<std::string> executed_env = env;
    executed_env.push_back(by_exec);
    std::map<std::string, std::string> executed = fresh_process(executed_env);
    EXPECT_EQ(copied["started"], "copied");
    EXPECT_EQ(executed["started"], "executed");
    EXPECT_EQ(copied["descriptors above 2 closed on exec"], "1") << "the result descriptor alone";
    EXPECT_EQ(without_deleted_marks(copied["descriptors above 2 kept on exec"]),
              without_deleted_marks(descriptors_kept_on_exec()))
        << "what the harness inherited";
    // A copy stops when the harness ends, for the fork server to kill it with
    // all it started; an executed harness, which has no server, is killed.
    EXPECT_EQ(copied["parent's death signal"], "STOP");
    EXPECT_EQ(executed["parent's death signal"], "KILL");
    // Executed, the child's result descriptor takes the place of one the harness inherited as 3.
    for (const char* differs : {"started", "descriptors above 2 kept on exec", "parent's death signal"}) {
      copied.erase(differs);
      executed.erase(differs);
    }
    EXPECT_EQ(copied, executed);

    EXPECT_EQ(copied["tests run before in this process"], "0");
    EXPECT_EQ(copied["grandparent"], std::to_string(::getpid())) << "the test's parent is the harness";
    EXPECT_EQ(copied["thread id as recorded"], "its own");
    EXPECT_EQ(copied["robust mutex list"], "registered");
    EXPECT_EQ(copied["CPUs it may run on"], std::to_string(cpus_of_this_process()));
    EXPECT_EQ(copied["own process group"], "yes");
    EXPECT_EQ(copied["child subreaper"], "yes");
    EXPECT_EQ(copied["standard input"], "at its end");
    EXPECT_EQ(copied["descriptor 0"], "/dev/null");
    EXPECT_EQ(copied["descriptor 1"], "pipe");
    EXPECT_EQ(copied["descriptor 2"], "pipe");
    EXPECT_NE(copied["SIGINT"], "handled") << "the run's own handler";
    EXPECT_NE(copied["SIGTERM"], "handled") << "the run's own handler";
    EXPECT_EQ(copied["SIGCHLD"], "default");
  }
}

// Where the fork server cannot be made, or is gone, the harness is executed
// for each test, and every test still runs.
TEST(Isolation, WithoutAForkServerTheHarnessIsExecuted) {
  EXPECT_EQ(fresh_process({"HAZARDS_START_THREAD=1"})["started"], "executed")
      << "a process with a second thread is not copied";
  // A server killed while it makes a copy may leave that copy behind, holding
  // the pipes it was given: the executed harness must not share them. The
  // kill lands in that window in a few runs of a hundred, so the case runs 20 times.
  for (int round = 0; round < 20 && !testing::Test::HasFailure(); ++round) {
    EXPECT_EQ(fresh_process({}, {"kills_its_siblings"})["started"], "executed") << "round " << round;
  }
}

// Sends `signal` to the harness once `count` tests have recorded what they
// started, unless stopped first or that takes half a minute.
std::jthread signal_when_started(const std::string& pid_file, std::size_t count, int signal) {
  return std::jthread([=](const std::stop_token& stop) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
      if (const auto started = read_started(pid_file); started.size() == count) {
        ::kill(started.front().harness, signal);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  });
}

struct InterruptCase {
  int signal;
  int exit_code;
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << sigabbrev_np(c.signal); }

class Interrupt : public testing::TestWithParam<InterruptCase> {};

// Two tests hang (one ignoring SIGTERM), each with a process it started, and
// a third waits for a free slot, when the harness is signalled.
TEST_P(Interrupt, StopsEveryChildAndCompletesTheReport) {
  const InterruptCase& c = GetParam();
  const std::string pid_file = temporary_path(std::string("interrupt_") + sigabbrev_np(c.signal));
  std::remove(pid_file.c_str());
  std::jthread signaller = signal_when_started(pid_file, 2, c.signal);
  const std::vector<std::string> args = {"--isolate",
                                         "--test-threads",
                                         "2",
                                         "--format",
                                         "json",
                                         "--timeout",
                                         "60",
                                         "--exact",
                                         "hangs_ignoring_sigterm",
                                         "hangs_with_background_process",
                                         "passes"};
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE, args,
                                        with_environment({"HAZARDS_PID_FILE=" + pid_file}));
  signaller.request_stop();
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  const JsonReport report = read_json_report(run.out);
  const auto& events = report.by_name;
  for (const std::string name : {"hangs_ignoring_sigterm", "hangs_with_background_process"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(events.contains(name)) << run.out;
    EXPECT_EQ(events.at(name)["event"], "failed");
    EXPECT_EQ(events.at(name).value("message", ""), "interrupted");
    EXPECT_EQ(events.at(name).value("failure_kind", ""), "interrupted");
  }
  ASSERT_TRUE(events.contains("passes")) << run.out;
  EXPECT_EQ(events.at("passes")["event"], "not_run");
  ASSERT_FALSE(report.summary.is_null()) << run.out;
  EXPECT_EQ(report.summary["failed"], 2);
  EXPECT_EQ(report.summary["not_run"], 1);

  const std::vector<Started> started = read_started(pid_file);
  EXPECT_EQ(started.size(), 2u);
  expect_all_gone(started);
  std::remove(pid_file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Isolation, Interrupt, testing::Values(InterruptCase{SIGINT, 130}, InterruptCase{SIGTERM, 143}),
                         [](const testing::TestParamInfo<InterruptCase>& param) {
                           return std::string(sigabbrev_np(param.param.signal));
                         });

class KilledHarness : public testing::TestWithParam<std::string> {};

// Killed outright, the harness can stop nothing; its test's process still
// dies with it, and so does what that process started, in its group or as a
// daemon. (Whatever outlives the run is killed here.)
TEST_P(KilledHarness, TakesTheTestsProcessAndAllItStarted) {
  const std::string& test = GetParam();
  const std::string pid_file = temporary_path("harness_killed_" + test);
  std::remove(pid_file.c_str());
  std::jthread signaller = signal_when_started(pid_file, 1, SIGKILL);
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE, {"--isolate", "--timeout", "60", "--exact", test},
                                        with_environment({"HAZARDS_PID_FILE=" + pid_file}));
  signaller.request_stop();
  EXPECT_EQ(run.exit_code, 128 + SIGKILL);
  const std::vector<Started> started = read_started(pid_file);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(gone(started.front().child)) << "test process " << started.front().child << " outlived the harness";
  EXPECT_TRUE(gone(started.front().started))
      << "process " << started.front().started << " started by a test outlived the harness";
  for (const pid_t pid : {started.front().child, started.front().started}) ::kill(pid, SIGKILL);
  std::remove(pid_file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Isolation, KilledHarness,
                         testing::Values("hangs_with_background_process", "hangs_with_daemon"));

struct LeakCase {
  std::string label;
  std::string test;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string event;
  std::string message;  // part of the failure message; empty when it passed
  bool warned;          // a warning line on standard error names the test
};

void PrintTo(const LeakCase& c, std::ostream* out) { *out << c.label; }

class Leak : public testing::TestWithParam<LeakCase> {};

// A test that leaves processes running is told of: a warning, or a failure
// under --leaky-result fail. One whose children all ended is not.
TEST_P(Leak, IsReportedAsTheOptionSays) {
  const LeakCase& c = GetParam();
  std::vector<std::string> args = {"--isolate", "--format", "json", "--exact", c.test};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE, args, with_environment(c.env));
  EXPECT_EQ(run.exit_code, c.event == "ok" ? 0 : 1) << run.err;
  const auto events = read_json_report(run.out).by_name;
  ASSERT_TRUE(events.contains(c.test)) << run.out << run.err;
  const nlohmann::json& event = events.at(c.test);
  EXPECT_EQ(event["event"], c.event) << event.dump();
  EXPECT_TRUE(event.value("message", "").contains(c.message)) << event.dump();
  const std::string warning = "warning: test '" + c.test + "' left 1 process running, ended when the test ended\n";
  EXPECT_EQ(run.err.contains(warning), c.warned) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Isolation, Leak,
    testing::Values(LeakCase{"warned", "leaves_background_process", {}, {}, "ok", "", true},
                    LeakCase{"daemon_warned", "leaves_daemon", {"--leaky-result", "warn"}, {}, "ok", "", true},
                    LeakCase{"failed",
                             "leaves_background_process",
                             {"--leaky-result", "fail"},
                             {},
                             "failed",
                             "test left 1 process running (ended with it)",
                             false},
                    LeakCase{"daemon_failed",
                             "leaves_daemon",
                             {"--leaky-result", "fail"},
                             {},
                             "failed",
                             "test left 1 process running",
                             false},
                    LeakCase{"executed_failed",
                             "leaves_daemon",
                             {"--leaky-result", "fail"},
                             {by_exec},
                             "failed",
                             "test left 1 process running",
                             false},
                    LeakCase{
                        "children_ended", "waits_for_its_children", {"--leaky-result", "fail"}, {}, "ok", "", false}),
    [](const testing::TestParamInfo<LeakCase>& param) { return param.param.label; });

// What a test leaves running gets SIGTERM, and time to act on it, before SIGKILL.
TEST(Isolation, LeftProcessGetsSigtermAndItsGrace) {
  const std::string term_file = temporary_path("term_file");
  std::remove(term_file.c_str());
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE,
                                        {"--isolate", "--exact", "leaves_process_that_cleans_up"},
                                        with_environment({"HAZARDS_TERM_FILE=" + term_file}));
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(read_file(term_file), "terminated\n");
  std::remove(term_file.c_str());
}

// Ten failing tests write 9 MiB to each stream, and the console report keeps
// every failure's output to the end: the run keeps 64 MiB in all, each stream
// at most 8 MiB, and each stream cut short says how much it lost.
TEST(Isolation, FloodedOutputIsKeptWithinTheRunsBoundAndTheRestCounted) {
  constexpr std::size_t written = 9 * 1024 * 1024;
  constexpr std::size_t stream_limit = 8 * 1024 * 1024;
  constexpr std::size_t run_limit = 64 * 1024 * 1024;
  const std::string log = temporary_path("flood.json");
  // The filter selects floods_output_00 to floods_output_09.
  const ProcessResult run = run_process(ISOLATION_HAZARDS_FIXTURE,
                                        {"--isolate", "--test-threads", "4", "--format", "json", "--logfile", log,
                                         "--color", "never", "floods_output_0"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(run.out.contains("test result: FAILED. 0 passed; 10 failed;"))
      << run.out.substr(run.out.size() - std::min<std::size_t>(run.out.size(), 500));

  constexpr std::string_view note_start = "\n[output truncated: ";
  constexpr std::string_view note_end = " bytes not kept]\n";
  std::size_t kept_in_all = 0;
  std::size_t most_kept = 0;
  int streams = 0;
  for (const auto& [name, event] : read_json_report(read_file(log)).by_name) {
    for (const std::string stream : {"stdout", "stderr"}) {
      SCOPED_TRACE(name + " " + stream);
      const std::string text = event.value(stream, "");
      // The note ends the stream: "\n[output truncated: N bytes not kept]\n".
      const std::size_t kept = text.rfind(note_start);
      ASSERT_NE(kept, std::string::npos) << text.substr(text.size() - std::min<std::size_t>(text.size(), 80));
      ASSERT_TRUE(text.ends_with(note_end)) << text.substr(kept);
      const std::string dropped = text.substr(kept + note_start.size(),
                                              text.size() - kept - note_start.size() - note_end.size());
      EXPECT_EQ(kept + std::stoull(dropped), written) << dropped;
      EXPECT_EQ(text.find_first_not_of(stream == "stdout" ? 'o' : 'e'), kept);
      kept_in_all += kept;
      most_kept = std::max(most_kept, kept);
      ++streams;
    }
  }
  EXPECT_EQ(streams, 20);
  EXPECT_LE(kept_in_all, run_limit);
  EXPECT_EQ(most_kept, stream_limit);
  std::remove(log.c_str());
}

}  // namespace
}  // namespace harness_tests
