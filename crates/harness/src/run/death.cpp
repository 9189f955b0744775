// Death checks: the child process a statement runs in, and the judgement of
// how it ended. The child tells the parent on a channel what became of the
// statement: "R" when it returned, "T" and a description when it threw, "M"
// when the test, run again, ended without coming to the check, "W" and a line
// when it came to another check in its place; nothing when the process ended
// inside the statement, which is what the checks look for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "harness/death.hpp"
#include "harness/debug_format.hpp"
#include "harness/throws.hpp"
#include "os/poll_timeout.hpp"
#include "os/process_groups.hpp"
#include "os/unique_fd.hpp"
#include "run/current_test.hpp"
#include "run/death_process.hpp"
#include "text/append.hpp"
#include "text/signal_name.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<DeathLauncher> launcher{nullptr};
bool one_test_process = false;
constinit thread_local std::optional<TestTimeLimit> time_limit;  // of the test this thread runs

// The death check whose statement a copy running the test again is to run,
// as the parent sends it: counted from 1 in the body, and its mark's line,
// which the copy's check of that number must have, or the test took another
// way this time.
struct WantedCheck {
  std::uint32_t check = 0;  // 0: this process is no such copy
  std::uint32_t line = 0;
};

struct CopyTarget {
  WantedCheck wanted;
  int channel = -1;
};
CopyTarget copy_target;

void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The child's side once it is at the statement: runs it and says how it came back.
[[noreturn]] void run_statement(detail::DeathStatement statement, void* context, int channel) noexcept {
  std::string said = "R";
  try {
    statement(context);
  } catch (const AssertionFailure& failure) {
    said = "Tfailed an assertion: " + failure.message();
  } catch (...) {
    said = "T" + detail::describe_current_exception();
  }
  write_all(channel, said);
  ::_exit(0);
}

struct ChildEnd {
  std::string said;  // on the channel
  int status = 0;    // from waitpid
  std::string err;
  bool timed_out = false;  // killed at the test's time limit
};

// How the child ended, as the failure's "ended" line gives it.
std::string describe(const ChildEnd& end) {
  if (end.said == "R") return "the statement returned";
  if (end.said.starts_with('T')) return "the statement threw " + end.said.substr(1);
  if (end.said == "M") return "the test, run again in a process of its own, did not come to the statement";
  if (end.said.starts_with('W')) {
    return "the test, run again in a process of its own, came to the death check on line " + end.said.substr(1) +
           " instead";
  }
  std::string text;
  if (WIFEXITED(end.status)) {
    append(text, "exited with status ", static_cast<std::uint64_t>(WEXITSTATUS(end.status)));
  } else if (WIFSIGNALED(end.status)) {
    text = "killed by " + signal_name(WTERMSIG(end.status));
  } else {
    text = "ended";
  }
  return text;
}

bool held(const ChildEnd& end, const detail::DeathExpectation& expected) {
  if (!end.said.empty()) return false;  // the statement came back: it did not end the process
  if (!expected.dies) return WIFEXITED(end.status) && WEXITSTATUS(end.status) == expected.status;
  const bool died = WIFSIGNALED(end.status) || (WIFEXITED(end.status) && WEXITSTATUS(end.status) != 0);
  return died && end.err.find(expected.err_part) != std::string::npos;
}

// The failure; `err` is the child's standard error, when there was a child.
detail::CheckResult failed(const detail::DeathExpectation& expected, std::string ended,
                           const std::string* err = nullptr) {
  const std::string_view check = expected.dies ? "statement dies with stderr containing part"
                                               : "statement exits with code";
  std::string expression(expected.expression);
  append(expression, expected.dies ? " dies with " : " exits with ", expected.expected);
  if (err == nullptr) return detail::failure(detail::check_message(check, expression, {{"ended", std::move(ended)}}));
  return detail::failure(
      detail::check_message(check, expression, {{"ended", std::move(ended)}, {"stderr", quote(*err)}}));
}

// Reads what the child says and writes until it has closed both, then reaps
// it. At `deadline` it kills the child and all it started instead.
ChildEnd wait_for(pid_t pid, UniqueFd err, UniqueFd channel, std::optional<Clock::time_point> deadline) {
  ChildEnd end;
  pollfd polled[] = {{err.get(), POLLIN, 0}, {channel.get(), POLLIN, 0}};
  std::string* const into[] = {&end.err, &end.said};
  for (int open = 2; open > 0;) {
    int wait = -1;
    if (deadline) {
      const Clock::duration left = *deadline - Clock::now();
      if (left <= Clock::duration::zero()) {
        end.timed_out = true;
        kill_tree(pid, true);
        break;
      }
      wait = poll_timeout(left);
    }
    if (::poll(polled, 2, wait) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < 2; ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        polled[i].fd = -1;  // poll() passes over it from now on
        --open;
        continue;
      }
      into[i]->append(buffer, static_cast<std::size_t>(n));
    }
  }
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

}  // namespace

void set_death_launcher(DeathLauncher set) noexcept { launcher.store(set); }

void mark_one_test_process() noexcept { one_test_process = true; }

void set_test_time_limit(const std::optional<TestTimeLimit>& limit) noexcept { time_limit = limit; }

int run_death_copy(const TestEntry& test, int channel) {
  WantedCheck wanted;
  std::size_t got = 0;
  while (got < sizeof wanted) {
    const ssize_t n = ::read(channel, reinterpret_cast<char*>(&wanted) + got, sizeof wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 2;
    got += static_cast<std::size_t>(n);
  }
  copy_target = {wanted, channel};
  {
    TestContext context(&test);
    try {
      if (test.body != nullptr) test.body();
    } catch (...) {  // NOLINT(bugprone-empty-catch): any end of the body means the check was missed
    }
  }
  write_all(channel, "M");
  return 0;
}

namespace detail {

CheckResult check_death(const DeathCheckMark* mark, DeathStatement statement, void* context,
                        const DeathExpectation& expectation) {
  TestContext* running = running_test();
  const std::uint32_t check = running != nullptr ? running->next_death_check() : 0;
  if (copy_target.wanted.check != 0) {
    // A copy running the test again: the checks before its own hold unrun.
    if (check != copy_target.wanted.check) return nullptr;
    // Another check in its place would judge the wanted one by its own statement.
    if (mark->line != copy_target.wanted.line) {
      std::string said = "W";
      append_number(said, mark->line);
      write_all(copy_target.channel, said);
      ::_exit(0);
    }
    run_statement(statement, context, copy_target.channel);
  }

  const DeathLauncher launch = launcher.load();
  if (!one_test_process && launch == nullptr) {
    return failed(expectation, "not run: this process runs other threads and has no process to copy the test from");
  }
  if (!one_test_process && (running == nullptr || running->test() == nullptr)) {
    return failed(expectation, "not run: a death check belongs to the thread that runs the test");
  }
  int err_ends[2];
  if (::pipe2(err_ends, O_CLOEXEC) != 0)
    return failed(expectation, "not run: no pipe: " + std::string(std::strerror(errno)));
  UniqueFd err_read(err_ends[0]);
  UniqueFd err_write(err_ends[1]);
  int channel_ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel_ends) != 0) {
    return failed(expectation, "not run: no socket: " + std::string(std::strerror(errno)));
  }
  UniqueFd channel(channel_ends[0]);
  UniqueFd child_channel(channel_ends[1]);
  const UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));

  pid_t pid = -1;
  if (one_test_process) {
    std::fflush(nullptr);  // else the child would write again what the buffers hold
    pid = ::fork();
    if (pid == 0) {
      ::dup2(null.get(), STDOUT_FILENO);
      ::dup2(err_write.get(), STDERR_FILENO);
      run_statement(statement, context, child_channel.get());
    }
    if (pid < 0) return failed(expectation, "not run: fork failed: " + std::string(std::strerror(errno)));
  } else {
    const auto started = launch(*running->test(), null.get(), err_write.get(), child_channel.get());
    if (!started) return failed(expectation, "not run: no copy: " + std::string(std::strerror(started.error())));
    pid = *started;
    const WantedCheck wanted{check, mark->line};
    write_all(channel.get(), std::string_view(reinterpret_cast<const char*>(&wanted), sizeof wanted));
  }
  err_write.reset();
  child_channel.reset();
  std::optional<Clock::time_point> deadline;
  double limit_seconds = 0;
  if (time_limit && running != nullptr) {
    deadline = time_limit->deadline;
    limit_seconds = time_limit->seconds;
  }
  const ChildEnd end = wait_for(pid, std::move(err_read), std::move(channel), deadline);
  if (end.timed_out) {
    // As a test past its limit is reported, since that is what it is.
    running->time_out();
    std::string ended = "test timed out after ";
    append_shortest(ended, limit_seconds);
    ended += " s, and the statement's process was killed";
    return failed(expectation, std::move(ended), &end.err);
  }
  if (held(end, expectation)) return nullptr;
  return failed(expectation, describe(end), &end.err);
}

}  // namespace detail
}  // namespace harness
