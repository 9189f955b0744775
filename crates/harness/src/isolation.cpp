#include "isolation.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "append.hpp"
#include "output.hpp"
#include "run_recorder.hpp"

extern char** environ;

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int child_result_fd = 3;
// Output past this much per stream is dropped, so that a runaway test cannot exhaust memory.
constexpr std::size_t capture_limit = 8 * 1024 * 1024;

// The result record: "P", or "F" line '\n' file-length '\n' file message.
std::string encode_result(const std::optional<Failure>& failure) {
  if (!failure) return "P";
  std::string record = "F";
  append_number(record, failure->line);
  record += '\n';
  append_number(record, failure->file.size());
  record += '\n';
  record += failure->file;
  record += failure->message;
  return record;
}

// Nothing when the record is not a whole result; a passed test as a Failure-less optional inside.
std::optional<std::optional<Failure>> decode_result(std::string_view record) {
  if (record == "P") return std::optional<Failure>{};
  if (!record.starts_with('F')) return std::nullopt;
  record.remove_prefix(1);
  const auto number = [&record]() -> std::optional<std::size_t> {
    const auto newline = record.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(record.data(), record.data() + newline, value);
    if (error != std::errc{} || end != record.data() + newline) return std::nullopt;
    record.remove_prefix(newline + 1);
    return value;
  };
  const auto line = number();
  const auto file_length = number();
  if (!line || !file_length || *file_length > record.size()) return std::nullopt;
  Failure failure{std::string(record.substr(*file_length)), std::string(record.substr(0, *file_length)),
                  static_cast<std::uint32_t>(*line)};
  return std::optional<Failure>(std::move(failure));
}

std::string signal_name(int signal) {
  std::string name;
  if (const char* abbreviation = ::sigabbrev_np(signal)) {
    name = "SIG";
    name += abbreviation;
    if (const char* description = ::sigdescr_np(signal)) {
      name += " (";
      name += description;
      name += ')';
    }
  } else {
    name = "signal ";
    append_number(name, static_cast<std::uint64_t>(signal));
  }
  return name;
}

// How the child ended, as a failure message.
std::string describe_status(int status) {
  std::string text = "test process ";
  if (WIFSIGNALED(status)) {
    text += "killed by ";
    text += signal_name(WTERMSIG(status));
  } else {
    text += "exited with status ";
    append_number(text, static_cast<std::uint64_t>(WEXITSTATUS(status)));
  }
  return text;
}

// One running child and what it has written so far.
struct Child {
  const TestEntry* test = nullptr;
  pid_t pid = -1;
  int pidfd = -1;                // readable once the child has exited; -1 if unavailable
  int fds[3] = {-1, -1, -1};     // read ends: standard output, standard error, result
  std::string text[3];
  Clock::time_point start;
  bool exited = false;
  int status = 0;
};

// Creates a pipe whose read end (first) is non-blocking; both ends close on exec.
bool make_pipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  return true;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct SpawnError {
  std::string reason;
  bool shortage;  // out of descriptors, processes or memory: may succeed once a child ends
};

SpawnError spawn_error(std::string_view what, int error) {
  const bool shortage = error == EMFILE || error == ENFILE || error == EAGAIN || error == ENOMEM;
  return {std::string(what) + std::strerror(error), shortage};
}

// Starts `test` in a child; on failure returns the reason.
std::optional<SpawnError> spawn(Child& child, const char* argv0) {
  int pipes[3][2];
  int made = 0;
  for (; made < 3; ++made) {
    if (!make_pipe(pipes[made])) break;
  }
  const auto close_all = [&] {
    for (int i = 0; i < made; ++i) {
      ::close(pipes[i][0]);
      ::close(pipes[i][1]);
    }
  };
  if (made < 3) {
    const int error = errno;
    close_all();
    return spawn_error("could not create a pipe: ", error);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipes[0][1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes[1][1], STDERR_FILENO);
  // dup2 onto itself clears close-on-exec too (glibc 2.29 and later).
  posix_spawn_file_actions_adddup2(&actions, pipes[2][1], child_result_fd);

  const std::string name(child.test->name);
  const std::string result_fd = std::to_string(child_result_fd);
  const char* const argv[] = {argv0, "--run-one", name.c_str(), "--result-fd", result_fd.c_str(), nullptr};
  const int error = ::posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr,
                                  const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  for (auto& ends : pipes) ::close(ends[1]);
  if (error != 0) {
    for (auto& ends : pipes) ::close(ends[0]);
    return spawn_error("could not start the test process: ", error);
  }
  for (int i = 0; i < 3; ++i) child.fds[i] = pipes[i][0];
  // Through syscall(): glibc 2.36's <sys/pidfd.h> does not declare pidfd_open for C++.
  child.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
  if (child.pidfd >= 0) ::fcntl(child.pidfd, F_SETFD, FD_CLOEXEC);
  return std::nullopt;
}

// Reads what the pipe holds now; closes it at end of stream.
void drain(Child& child, int stream) {
  char buffer[16 * 1024];
  int& fd = child.fds[stream];
  while (fd >= 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      std::string& text = child.text[stream];
      const std::size_t room = capture_limit - std::min(capture_limit, text.size());
      text.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    close_fd(fd);  // end of stream or a failing pipe
  }
}

bool pipes_closed(const Child& child) {
  return std::ranges::all_of(child.fds, [](int fd) { return fd < 0; });
}

void reap(Child& child, bool blocking) {
  if (child.exited) return;
  int status = 0;
  pid_t got;
  do got = ::waitpid(child.pid, &status, blocking ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == child.pid) {
    child.exited = true;
    child.status = status;
  }
}

// The test's result from what the child wrote and how it ended.
std::optional<Failure> judge(const Child& child) {
  const TestEntry& test = *child.test;
  const auto at_test = [&test](std::string message, FailureKind kind) {
    return Failure{std::move(message), std::string(test.source.file), test.source.start_line, kind};
  };
  const bool clean_exit = WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0;
  const auto result = decode_result(child.text[2]);
  if (!result) return at_test(describe_status(child.status) + " before the test finished", FailureKind::Crashed);
  if (*result) return *result;  // the test's own failure says more than the exit status
  if (!clean_exit) return at_test(describe_status(child.status) + " after the test passed", FailureKind::Crashed);
  return std::nullopt;
}

CapturedOutput take_output(Child& child) {
  for (int stream = 0; stream < 2; ++stream) {
    if (child.text[stream].size() >= capture_limit) child.text[stream] += "\n[output truncated]\n";
  }
  return {std::move(child.text[0]), std::move(child.text[1])};
}

}  // namespace

int run_one_test(std::span<const TestEntry> tests, std::string_view name, int result_fd) {
  const auto found = std::ranges::find(tests, name, &TestEntry::name);
  if (found == tests.end()) {
    std::fprintf(stderr, "error: no test named '%.*s'\n", static_cast<int>(name.size()), name.data());
    return 2;
  }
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
  // RLIMIT_NOFILE, and each child has four.
  std::size_t max_children = std::max<std::size_t>(1, std::min<std::size_t>(settings.threads, plan.tests.size()));
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    max_children = std::min<std::size_t>(max_children, std::max<rlim_t>(1, files.rlim_cur / 4));
  }
  const bool has_limit = settings.timeout_seconds.has_value();
  const Clock::duration limit = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(settings.timeout_seconds.value_or(0)));

  std::vector<Child> running;
  running.reserve(max_children);
  std::vector<pollfd> polled;
  std::size_t next = 0;

  const auto finish = [&](Child& child, std::optional<Failure> failure) {
    for (int& fd : child.fds) close_fd(fd);
    close_fd(child.pidfd);
    const CapturedOutput output = take_output(child);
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
      Child child;
      child.test = planned.test;
      child.start = Clock::now();
      auto error = spawn(child, argv0);
      if (error && error->shortage && !running.empty()) {
        --next;  // a running child's end frees what this test needs: start it then
        break;
      }
      recorder.started(*child.test);
      if (error) {
        recorder.finished(*child.test,
                          Failure{std::move(error->reason), std::string(child.test->source.file),
                                  child.test->source.start_line, FailureKind::Crashed},
                          Duration::zero());
        continue;
      }
      running.push_back(std::move(child));
    }
    if (running.empty()) continue;

    polled.clear();
    for (const Child& child : running) {
      for (int fd : child.fds) polled.push_back({fd, POLLIN, 0});  // poll skips negative descriptors
      polled.push_back({child.exited ? -1 : child.pidfd, POLLIN, 0});
    }
    int wait_ms = -1;
    if (has_limit) {
      const auto now = Clock::now();
      Clock::duration soonest = Clock::duration::max();
      for (const Child& child : running) soonest = std::min(soonest, child.start + limit - now);
      wait_ms = static_cast<int>(std::clamp<std::int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(soonest).count(), 0, 1000 * 1000));
    }
    if (::poll(polled.data(), polled.size(), wait_ms) < 0 && errno != EINTR) {
      // Not expected; wait a little rather than spin.
      ::poll(nullptr, 0, 10);
    }

    const auto now = Clock::now();
    for (std::size_t i = 0; i < running.size();) {
      Child& child = running[i];
      const pollfd* state = &polled[i * 4];
      for (int stream = 0; stream < 3; ++stream) {
        if (state[stream].revents != 0) drain(child, stream);
      }
      if (state[3].revents != 0) reap(child, false);

      bool done = false;
      if (child.exited) {
        // The child is gone; what it wrote is in the pipes already. A descendant
        // it left behind may hold them open, so take what is there and stop.
        for (int stream = 0; stream < 3; ++stream) drain(child, stream);
        finish(child, judge(child));
        done = true;
      } else if (child.pidfd < 0 && pipes_closed(child)) {
        reap(child, true);
        finish(child, judge(child));
        done = true;
      } else if (has_limit && now - child.start >= limit) {
        ::kill(child.pid, SIGKILL);
        reap(child, true);
        for (int stream = 0; stream < 3; ++stream) drain(child, stream);
        std::string message = "test timed out after ";
        append_shortest(message, *settings.timeout_seconds);
        message += " s";
        finish(child, Failure{std::move(message), std::string(child.test->source.file),
                              child.test->source.start_line, FailureKind::TimedOut});
        done = true;
      }
      if (done) {
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        polled.erase(polled.begin() + static_cast<std::ptrdiff_t>(i * 4),
                     polled.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4));
      } else {
        ++i;
      }
    }
  }
  return recorder.finish(Clock::now() - run_start);
}

}  // namespace harness
