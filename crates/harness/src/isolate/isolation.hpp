// Running each test in a child process of its own, both sides. The parent
// schedules: it keeps up to the thread count of children running, stops those
// past the time limit, holds back new ones while descriptors or processes run
// short, and judges each test from its child. The child (ChildProcess) is a
// copy of the harness as the run began, made by the fork server
// (fork_server.hpp), or, where that cannot be made, the executable started
// again with --run-one NAME --result-fd 3 --parent-pid PID. It runs that test
// and writes its result record (result_record.hpp) to its result descriptor.
// A child that dies before writing a whole record, or exits unsuccessfully
// after it, failed as a crash.
//
// Nothing a child starts outlives the run: each child's process group is
// stopped when the child ends or times out (process_groups.hpp); the child
// and the harness are subreapers, so that what a test started in another
// group or session, or by a double fork, is still found and ended: by the
// child when its test returns (and reported, a warning or a failure under
// --leaky-result fail), or by the harness once the child ended otherwise. A
// child dies with the harness, and with it all it started (fork_server.hpp). SIGINT or SIGTERM stops the running
// children, which fail as "interrupted", reports the tests not yet started as not run and ends the run early
// (run_signals.hpp).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "isolate/fork_server.hpp"
#include "run/runner.hpp"

namespace harness {

struct IsolatedRun {
  Counts counts;
  int interrupted_by = 0;  // the signal that cut the run short, else 0
};

// The server that makes the children, or nothing when the harness is to be
// executed again for each. Start it as soon as the command line is read,
// before the harness reads the registry or opens a file (fork_server.hpp).
std::optional<ForkServer> start_fork_server();

// Runs the plan's tests in up to `settings.threads` child processes at once,
// capturing each child's standard output and error. The children are
// copies that `server` makes, or without one the harness executed again with
// argv[0] `argv0`.
IsolatedRun run_plan_isolated(const Plan& plan, const RunSettings& settings, const char* argv0, ForkServer* server,
                              Reporter& reporter);

// What the harness executed again for one test is started with, as
// --run-one NAME --result-fd FD --parent-pid PID: its own flags, which the
// user's options leave out.
struct ChildRequest {
  std::string test{};  // the test's name
  int result_fd = -1;  // where its result record goes
  int parent_pid = 0;  // the harness it dies with; 0: not given
  friend bool operator==(const ChildRequest&, const ChildRequest&) = default;
};

// The child's side when the harness was executed again: runs the test the
// request names and writes its result to the request's descriptor. With a
// parent (not 0) the process dies with it, and ends at once if it is gone
// already. Returns the process's exit status.
int run_requested_test(std::span<const TestEntry> tests, const ChildRequest& request);

// The child's side, however it was started: runs `test` and writes its
// result to `result_fd`. Returns the process's exit status.
int run_test_in_child(const TestEntry& test, int result_fd);

}  // namespace harness
