#include "isolation.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "append.hpp"
#include "child_process.hpp"
#include "output.hpp"
#include "result_record.hpp"
#include "run_recorder.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// Where the child's result descriptor is moved before its test runs, so that a
// test closing the descriptors it did not open (3 to 64, say) leaves it be.
constexpr int result_fd_floor = 512;

struct RunningTest {
  const TestEntry* test;
  Clock::time_point start;
  ChildProcess process;
};

// The test's result from what its child wrote and how the child ended.
std::optional<Failure> judge(const TestEntry& test, const ChildProcess& process) {
  const ChildResult result = decode_result(process.result_record());
  if (!result.complete) {
    return failure_at(test, process.describe_end() + " before the test finished", FailureKind::Crashed);
  }
  if (result.failure) return result.failure;  // the test's own failure says more than the exit status
  if (!process.exited_cleanly()) {
    return failure_at(test, process.describe_end() + " after the test passed", FailureKind::Crashed);
  }
  return std::nullopt;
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

int run_one_test(std::span<const TestEntry> tests, std::string_view name, int result_fd) {
  const auto found = std::ranges::find(tests, name, &TestEntry::name);
  if (found == tests.end()) {
    std::fprintf(stderr, "error: no test named '%.*s'\n", static_cast<int>(name.size()), name.data());
    return 2;
  }
  result_fd = move_high(result_fd);
  // Unbuffered, so that what a test printed before crashing is not lost with the process.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::optional<Failure> failure = run_test(*found);
  write_all(result_fd, encode_result(failure));
  ::close(result_fd);
  return 0;
}

Counts run_plan_isolated(const Plan& plan, const RunSettings& settings, const char* argv0,
                         Reporter& reporter) {
  const auto run_start = Clock::now();
  RunRecorder recorder(plan, settings, reporter);
  // Never more children than tests: the limit sizes an allocation, and may be
  // 4294967295. Nor more than poll() takes: it refuses more entries than
  // RLIMIT_NOFILE.
  std::size_t max_children = std::max<std::size_t>(1, std::min<std::size_t>(settings.threads, plan.tests.size()));
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const rlim_t fit = files.rlim_cur / ChildProcess::poll_entries;
    max_children = std::min<std::size_t>(max_children, std::max<rlim_t>(1, fit));
  }
  const bool has_limit = settings.timeout_seconds.has_value();
  const Clock::duration limit = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings.timeout_seconds.value_or(0)));

  std::vector<RunningTest> running;
  running.reserve(max_children);
  std::vector<pollfd> polled;
  std::size_t next = 0;

  const auto finish = [&](RunningTest& child, const std::optional<Failure>& failure) {
    const CapturedOutput output = child.process.take_output();
    recorder.finished(*child.test, failure, Clock::now() - child.start, &output);
  };

  while (next < plan.tests.size() || !running.empty()) {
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
      auto process = ChildProcess::start(planned.test->name, argv0);
      if (!process && process.error().shortage && !running.empty()) {
        --next;  // a running child's end frees what this test needs: start it then
        break;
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
    if (running.empty()) continue;

    polled.clear();
    for (const RunningTest& child : running) child.process.watch(polled);
    int wait_ms = -1;
    if (has_limit) {
      const auto now = Clock::now();
      Clock::duration soonest = Clock::duration::max();
      for (const RunningTest& child : running) soonest = std::min(soonest, child.start + limit - now);
      wait_ms = static_cast<int>(std::clamp<std::int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(soonest).count(), 0, 1000 * 1000));
    }
    if (::poll(polled.data(), polled.size(), wait_ms) < 0 && errno != EINTR) {
      // Not expected; wait a little rather than spin.
      ::poll(nullptr, 0, 10);
    }

    const auto now = Clock::now();
    std::span<const pollfd> ready = polled;
    for (auto child = running.begin(); child != running.end();) {
      ready = child->process.take_ready(ready);
      if (child->process.ended()) {
        finish(*child, judge(*child->test, child->process));
      } else if (has_limit && now - child->start >= limit) {
        child->process.kill();
        std::string message = "test timed out after ";
        append_shortest(message, *settings.timeout_seconds);
        message += " s";
        finish(*child, failure_at(*child->test, std::move(message), FailureKind::TimedOut));
      } else {
        ++child;
        continue;
      }
      child = running.erase(child);
    }
  }
  return recorder.finish(Clock::now() - run_start);
}

}  // namespace harness
