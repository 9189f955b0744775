#include "isolate/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/append.hpp"
#include "text/signal_name.hpp"

extern char** environ;

namespace harness {
namespace {

constexpr int child_result_fd = 3;

// Set (to anything) in the harness's own tests only: children are started
// without a pidfd, as where pidfd_open() is missing or forbidden, to test the
// way their exits are found then.
constexpr const char* no_pidfd_variable = "HARNESS_TEST_ISOLATE_WITHOUT_PIDFD";

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Opens a pipe whose read end is non-blocking; both ends close on exec.
// Returns 0, or the error.
int open_pipe(Pipe& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
  pipe.read.reset(ends[0]);
  pipe.write.reset(ends[1]);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  return 0;
}

std::unexpected<SpawnError> spawn_error(std::string_view what, int error) {
  const bool shortage = error == EMFILE || error == ENFILE || error == EAGAIN || error == ENOMEM;
  return std::unexpected(SpawnError{std::string(what) + std::strerror(error), shortage});
}

// Starts /proc/self/exe to run the test named `test_name`, with the pipes'
// write ends as its standard output and error and result descriptor, in a
// group of its own. Returns 0, or the error.
int execute_harness(pid_t& pid, const Pipe& out, const Pipe& err, const Pipe& result, std::string_view test_name,
                    const char* argv0) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
  // dup2 onto itself clears close-on-exec too (glibc 2.29 and later).
  posix_spawn_file_actions_adddup2(&actions, result.write.get(), child_result_fd);
  // A group of its own, which the child's descendants join.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  const std::string name(test_name);
  const std::string result_fd = std::to_string(child_result_fd);
  const std::string parent = std::to_string(::getpid());
  const char* const argv[] = {argv0,          "--run-one",    name.c_str(), "--result-fd", result_fd.c_str(),
                              "--parent-pid", parent.c_str(), nullptr};
  const int error = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, const_cast<char* const*>(argv),
                                  environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

std::expected<ChildProcess, SpawnError> ChildProcess::start(const ChildLaunch& launch,
                                                            std::shared_ptr<CaptureBudget> budget) {
  Pipe out;
  Pipe err;
  Pipe result;
  // Opens the child's pipes, or new ones in place of the old: 0, or the error.
  const auto open_pipes = [&] {
    for (Pipe* pipe : {&out, &err, &result}) {
      if (const int error = open_pipe(*pipe); error != 0) return error;
    }
    return 0;
  };
  if (const int error = open_pipes(); error != 0) return spawn_error("could not create a pipe: ", error);

  pid_t pid = -1;
  ForkServer* const server = launch.server;
  if (server != nullptr && server->usable()) {
    const auto copied = server->start_test(*launch.test, launch.alone, out.write.get(), err.write.get(),
                                           result.write.get());
    // When the server is gone, the harness is executed instead, with new
    // pipes: the server may have made a copy before it went, which holds the
    // old ones and would write into the same report.
    if (copied) {
      pid = *copied;
    } else if (server->usable()) {
      return spawn_error("could not start the test process: ", copied.error());
    } else if (const int error = open_pipes(); error != 0) {
      return spawn_error("could not create a pipe: ", error);
    }
  }
  if (pid < 0) {
    if (const int error = execute_harness(pid, out, err, result, launch.test->name, launch.argv0); error != 0) {
      return spawn_error("could not start the test process: ", error);
    }
  }
  // The write ends are the child's alone now, so that end of stream comes with its end.
  for (Pipe* pipe : {&out, &err, &result}) pipe->write.reset();

  // Through syscall(): glibc 2.36's <sys/pidfd.h> does not declare pidfd_open for C++.
  static const bool use_pidfd = std::getenv(no_pidfd_variable) == nullptr;
  UniqueFd pidfd(use_pidfd ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1);
  if (pidfd) ::fcntl(pidfd.get(), F_SETFD, FD_CLOEXEC);
  return ChildProcess(pid, std::move(pidfd), std::move(out.read), std::move(err.read), std::move(result.read),
                      std::move(budget));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd out, UniqueFd err, UniqueFd result,
                           std::shared_ptr<CaptureBudget> budget) noexcept
    : pid_(pid),
      pidfd_(std::move(pidfd)),
      budget_(std::move(budget)),
      out_(std::move(out), budget_.get()),
      err_(std::move(err), budget_.get()),
      result_(std::move(result), nullptr) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      exited_(other.exited_),
      status_(other.status_),
      budget_(std::move(other.budget_)),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)),
      result_(std::move(other.result_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_if_running();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::move(other.pidfd_);
    exited_ = other.exited_;
    status_ = other.status_;
    // The streams first: what they give back goes to the budget they were charged to.
    out_ = std::move(other.out_);
    err_ = std::move(other.err_);
    result_ = std::move(other.result_);
    budget_ = std::move(other.budget_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_if_running(); }

void ChildProcess::kill_if_running() noexcept {
  if (pid_ < 0 || exited_) return;
  ::kill(-pid_, SIGKILL);
  reap(true);
}

void ChildProcess::watch(std::vector<pollfd>& set) const {
  // poll() skips negative descriptors: a closed pipe, an exit already seen.
  for (const Stream* stream : streams()) set.push_back({stream->fd.get(), POLLIN, 0});
  set.push_back({exited_ ? -1 : pidfd_.get(), POLLIN, 0});
}

std::span<const pollfd> ChildProcess::take_ready(std::span<const pollfd> set) {
  auto entry = set.begin();
  for (Stream* stream : streams()) {
    if ((entry++)->revents != 0) stream->drain();
  }
  // Without a pidfd nothing shows the exit: a descendant may hold the pipes
  // open long after, so ask each time.
  if ((entry++)->revents != 0 || !pidfd_) reap(false);
  return {entry, set.end()};
}

bool ChildProcess::ended() {
  if (!exited_) return false;
  // What the child wrote is in the pipes already. A descendant it left
  // behind may hold them open, so take what is there and stop.
  drain_all();
  return true;
}

std::string ChildProcess::describe_end() const {
  std::string text = "test process ";
  if (!status_) {
    text += "ended with an unknown exit status";
  } else if (WIFSIGNALED(*status_)) {
    text += "killed by ";
    text += signal_name(WTERMSIG(*status_));
  } else {
    text += "exited with status ";
    append_number(text, static_cast<std::uint64_t>(WEXITSTATUS(*status_)));
  }
  return text;
}

bool ChildProcess::exited_cleanly() const noexcept {
  return !status_ || (WIFEXITED(*status_) && WEXITSTATUS(*status_) == 0);
}

std::shared_ptr<const CapturedOutput> ChildProcess::take_output() {
  return share_output(out_.kept, err_.kept, budget_);
}

ChildProcess::Stream::Stream(UniqueFd read_end, CaptureBudget* charged_to) noexcept
    : fd(std::move(read_end)), budget(charged_to) {}

ChildProcess::Stream::Stream(Stream&& other) noexcept
    : fd(std::move(other.fd)), kept(std::exchange(other.kept, {})), budget(other.budget) {}

ChildProcess::Stream& ChildProcess::Stream::operator=(Stream&& other) noexcept {
  if (this != &other) {
    release();
    fd = std::move(other.fd);
    kept = std::exchange(other.kept, {});
    budget = other.budget;
  }
  return *this;
}

void ChildProcess::Stream::release() noexcept {
  if (budget != nullptr) budget->give_back(kept.text.size());
  kept = {};
}

void ChildProcess::Stream::drain() {
  char buffer[16 * 1024];
  while (fd) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      kept.keep({buffer, static_cast<std::size_t>(n)}, budget);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    fd.reset();  // end of stream or a failing pipe
  }
}

void ChildProcess::drain_all() {
  for (Stream* stream : streams()) stream->drain();
}

void ChildProcess::reap(bool blocking) {
  if (exited_) return;
  int status = 0;
  pid_t got;
  do got = ::waitpid(pid_, &status, blocking ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == pid_) {
    exited_ = true;
    status_ = status;
  } else if (got < 0 && errno == ECHILD) {
    exited_ = true;  // reaped by another, its status with it: waiting again would wait for ever
  }
}

}  // namespace harness
