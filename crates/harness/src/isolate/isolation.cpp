#include "isolate/isolation.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "isolate/child_process.hpp"
#include "isolate/fork_server.hpp"
#include "isolate/result_record.hpp"
#include "os/output.hpp"
#include "os/own_process.hpp"
#include "os/poll_timeout.hpp"
#include "os/process_groups.hpp"
#include "os/run_signals.hpp"
#include "run/capture_budget.hpp"
#include "run/death_process.hpp"
#include "run/retries.hpp"
#include "run/run_recorder.hpp"
#include "text/append.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// How often the exit of a child without a pidfd is looked for.
constexpr auto exit_poll_interval = std::chrono::milliseconds(20);

// Set (to anything) in the harness's own tests only: children are started by
// executing the harness again, as when the fork server cannot be made, to
// test that way too.
constexpr const char* executed_children_variable = "HARNESS_TEST_ISOLATE_BY_EXEC";

// Where the child's result descriptor is moved before its test runs, so that a
// test closing the descriptors it did not open (3 to 64, say) leaves it be.
constexpr int result_fd_floor = 512;

enum class Stop : std::uint8_t {
  None,
  TimedOut,     // past the time limit
  Interrupted,  // the run was interrupted
};

struct RunningChild {
  const TestEntry* test;
  Clock::time_point start;
  ChildProcess process;
  Stop stop = Stop::None;
  Tries tries{};
  std::uint64_t slow_named = 0;  // multiples of the slow threshold named this try
};

// "N processes", "1 process".
std::string processes(std::size_t count) { return std::to_string(count) + (count == 1 ? " process" : " processes"); }

// The test's result from what its child wrote and how the child ended. A
// test that passed but left processes running fails when `leaks_fail`, and
// is warned of otherwise.
std::optional<Failure> judge(const TestEntry& test, const ChildProcess& process, bool leaks_fail) {
  const ChildResult result = decode_result(process.result_record());
  if (!result.complete) {
    return failure_at(test, process.describe_end() + " before the test finished", FailureKind::Crashed);
  }
  const bool skipped = result.failure && result.failure->kind == FailureKind::Skipped;
  const bool failed = result.failure && !skipped;
  if (result.leftovers > 0 && (failed || !leaks_fail)) {
    std::string warning = "warning: test '";
    warning += test.name;
    warning += "' left " + processes(result.leftovers) + " running, ended when the test ended\n";
    write_all(STDERR_FILENO, warning);
  }
  if (failed) return result.failure;  // the test's own failure says more than the exit status
  if (!process.exited_cleanly()) {
    return failure_at(test, process.describe_end() + (skipped ? " after the test skipped" : " after the test passed"),
                      FailureKind::Crashed);
  }
  if (result.leftovers > 0 && leaks_fail) {
    return failure_at(test, "test left " + processes(result.leftovers) + " running (ended with it)",
                      FailureKind::Failed);
  }
  return result.failure;
}

// Ends what was handed to the harness, its subreaper, because a test's
// process ended (crashed, timed out, was killed) before it could end it: the
// children that are neither a running test's process nor the fork server,
// and all beneath them.
void end_strays(std::span<const pid_t> known) {
  for (;;) {
    bool found = false;
    for (const pid_t pid : children_of(::getpid())) {
      if (std::ranges::find(known, pid) != known.end()) continue;
      found = true;
      kill_tree(pid, true);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    if (!found) return;
  }
}

// `fd` moved as high as the descriptor limit allows, up to result_fd_floor,
// and closed on exec, so that the test's own children do not hold it either.
int move_high(int fd) {
  int floor = result_fd_floor;
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    floor = static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(floor), files.rlim_cur - 1));
  }
  if (floor <= fd) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, floor);
  if (moved < 0) return fd;
  ::close(fd);
  return moved;
}

}  // namespace

int run_test_in_child(const TestEntry& test, int result_fd) {
  own_this_process();
  mark_one_test_process();  // the test's death checks copy this process
  result_fd = move_high(result_fd);
  // What the test starts is handed to this process when its parent ends, and
  // not to the system's first process, which would let it run on.
  become_subreaper();
  // Unbuffered, so that what a test printed before crashing is not lost with the process.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::optional<Failure> failure = run_test(test);
  const std::size_t leftovers = end_leftovers(ProcessGroups::grace);
  write_all(result_fd, encode_result(failure, leftovers));
  ::close(result_fd);
  return 0;
}

int run_requested_test(std::span<const TestEntry> tests, const ChildRequest& request) {
  if (request.parent_pid != 0) {
    // The signal comes when the thread that started this process ends: the
    // harness's main thread, which waits for its children to the end. A
    // parent gone before the call is seen only by asking.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != request.parent_pid) return 1;  // no one is left to report to
  }
  const auto found = std::ranges::find(tests, request.test, &TestEntry::name);
  if (found == tests.end()) {
    std::fprintf(stderr, "error: no test named '%.*s'\n", static_cast<int>(request.test.size()), request.test.data());
    return 2;
  }
  return run_test_in_child(*found, request.result_fd);
}

std::optional<ForkServer> start_fork_server() {
  if (std::getenv(executed_children_variable) != nullptr) return std::nullopt;
  return ForkServer::start(&run_test_in_child);
}

IsolatedRun run_plan_isolated(const Plan& plan, const RunSettings& settings, const char* argv0, ForkServer* server,
                              Reporter& reporter) {
  const auto run_start = Clock::now();
  // A test's process that crashes or is killed hands what it started to the
  // harness, which ends it (end_strays), whatever group or session it is in.
  become_subreaper();
  RunSignals signals;
  RunRecorder recorder(plan, settings, reporter);
  // Never more children than tests: the limit sizes an allocation, and may be
  // 4294967295. Nor more than poll() takes: it refuses more entries than
  // RLIMIT_NOFILE, and the signal pipe is one.
  std::size_t max_children = std::max<std::size_t>(1, std::min<std::size_t>(settings.threads, plan.tests.size()));
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const rlim_t fit = (files.rlim_cur - std::min<rlim_t>(files.rlim_cur, 1)) / ChildProcess::poll_entries;
    max_children = std::min<std::size_t>(max_children, std::max<rlim_t>(1, fit));
  }
  const bool has_limit = settings.timeout_seconds.has_value();
  const Clock::duration limit = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings.timeout_seconds.value_or(0)));
  const bool slow = settings.slow_seconds.has_value();
  // At least a tick of the clock, however small the threshold.
  const Clock::duration slow_every = std::max(Clock::duration(1),
                                              std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(settings.slow_seconds.value_or(0))));
  // When the child passes its next multiple of the slow threshold.
  const auto next_slow = [slow_every](const RunningChild& child) {
    return child.start + slow_every * static_cast<Clock::rep>(child.slow_named + 1);
  };
  std::optional<Clock::time_point> last_tick;
  const auto budget = std::make_shared<CaptureBudget>(run_capture_limit);
  ProcessGroups groups;

  std::vector<RunningChild> running;
  running.reserve(max_children);
  std::vector<pollfd> polled;
  std::size_t next = 0;
  int interrupted_by = 0;

  const auto start_more = [&] {
    while (running.size() < max_children && next < plan.tests.size()) {
      const PlannedTest& planned = plan.tests[next++];
      if (!planned.run) {
        recorder.ignored(*planned.test);
        continue;
      }
      if (!recorder.may_start()) {
        recorder.not_run(*planned.test);
        continue;
      }
      const auto start = Clock::now();
      const ChildLaunch launch{.test = planned.test, .alone = running.empty(), .server = server, .argv0 = argv0};
      auto process = ChildProcess::start(launch, budget);
      if (!process && process.error().shortage && !running.empty()) {
        --next;  // a running child's end frees what this test needs: start it then
        return;
      }
      recorder.started(*planned.test);
      if (!process) {
        recorder.finished(*planned.test,
                          failure_at(*planned.test, std::move(process.error().reason), FailureKind::Crashed),
                          Duration::zero());
        continue;
      }
      running.push_back({planned.test, start, std::move(*process)});
    }
  };

  const auto failure_of = [&](const RunningChild& child) -> std::optional<Failure> {
    switch (child.stop) {
      case Stop::None: return judge(*child.test, child.process, settings.leaks_fail);
      case Stop::TimedOut: {
        std::string message = "test timed out after ";
        append_shortest(message, *settings.timeout_seconds);
        message += " s";
        return failure_at(*child.test, std::move(message), FailureKind::TimedOut);
      }
      case Stop::Interrupted: return failure_at(*child.test, "interrupted", FailureKind::Interrupted);
    }
    return judge(*child.test, child.process, settings.leaks_fail);
  };
  // The pids of the harness's own children: the fork server and the running tests' processes.
  std::vector<pid_t> known;
  const auto end_strays_now = [&] {
    known.clear();
    if (server != nullptr && server->pid() > 0) known.push_back(server->pid());
    for (const RunningChild& child : running) known.push_back(child.process.group());
    end_strays(known);
  };

  for (;;) {
    if (interrupted_by == 0) start_more();
    if (running.empty()) break;

    polled.clear();
    polled.push_back({signals.fd(), POLLIN, 0});
    for (const RunningChild& child : running) child.process.watch(polled);
    const auto before = Clock::now();
    std::optional<Clock::time_point> wake = groups.next_due();
    const auto wake_by = [&wake](Clock::time_point time) { wake = wake ? std::min(*wake, time) : time; };
    for (const RunningChild& child : running) {
      if (has_limit && child.stop == Stop::None) wake_by(child.start + limit);
      if (child.process.needs_polling()) wake_by(before + exit_poll_interval);
      if (slow && child.stop == Stop::None) wake_by(next_slow(child));
    }
    if (settings.ticks) wake_by(last_tick.value_or(before) + tick_interval);
    const int wait_ms = wake ? poll_timeout(*wake - before) : -1;
    if (::poll(polled.data(), polled.size(), wait_ms) < 0 && errno != EINTR) {
      // Not expected; wait a little rather than spin.
      ::poll(nullptr, 0, 10);
    }

    const auto now = Clock::now();
    if (polled.front().revents != 0) {
      const int signal = signals.take();
      if (interrupted_by == 0 && signal != 0) {
        interrupted_by = signal;
        for (RunningChild& child : running) {
          if (child.stop != Stop::None) continue;
          child.stop = Stop::Interrupted;
          groups.stop(child.process.group(), now);
        }
      }
    }
    groups.kill_due(now);
    std::span<const pollfd> ready = std::span<const pollfd>(polled).subspan(1);
    for (auto child = running.begin(); child != running.end();) {
      ready = child->process.take_ready(ready);
      if (child->process.ended()) {
        std::optional<Failure> failure = failure_of(*child);
        // What the test left running in its group goes with it. A process
        // that returned from its test ended all it left; one that did not
        // handed it to the harness as it ended.
        groups.stop(child->process.group(), now);
        if (child->stop != Stop::None || !child->process.exited_cleanly() ||
            !decode_result(child->process.result_record()).complete) {
          end_strays_now();
        }
        if (failure && interrupted_by == 0 &&
            retry_after(child->tries, *failure, now - child->start, settings.retries)) {
          auto retry = ChildProcess::start(
              {.test = child->test, .alone = running.size() == 1, .server = server, .argv0 = argv0}, budget);
          if (retry) {
            child->process = std::move(*retry);
            child->start = now;
            child->stop = Stop::None;
            child->slow_named = 0;
            ++child;
            continue;
          }
          failure = failure_at(*child->test, std::move(retry.error().reason), FailureKind::Crashed);
        }
        recorder.finished(*child->test, failure, child->tries.earlier + (now - child->start),
                          child->process.take_output(), &child->tries);
        child = running.erase(child);
        continue;
      }
      if (has_limit && child->stop == Stop::None && now - child->start >= limit) {
        child->stop = Stop::TimedOut;
        groups.stop(child->process.group(), now);
      }
      if (slow && child->stop == Stop::None && now >= next_slow(*child)) {
        // One line for the multiple it has reached, however many passed while the parent was busy.
        child->slow_named = static_cast<std::uint64_t>((now - child->start) / slow_every);
        recorder.slow(*child->test, multiple_of(*settings.slow_seconds, child->slow_named), settings.slow_seconds);
      }
      ++child;
    }
    if (settings.ticks && (!last_tick || now - *last_tick >= tick_interval)) {
      last_tick = now;
      recorder.flush();
    }
  }

  // Interrupted: the tests not started yet are not run.
  for (; next < plan.tests.size(); ++next) {
    const PlannedTest& planned = plan.tests[next];
    if (planned.run) {
      recorder.not_run(*planned.test);
    } else {
      recorder.ignored(*planned.test);
    }
  }
  groups.finish();
  // And what a test's thread started after the test returned.
  end_strays_now();
  const Counts counts = recorder.finish(Clock::now() - run_start);
  // A signal that came as the last test ended still asked to stop.
  if (const int late = signals.finish(); interrupted_by == 0) interrupted_by = late;
  return {counts, interrupted_by};
}

}  // namespace harness
