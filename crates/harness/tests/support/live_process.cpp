/*
 * Starts a child with its standard output wired as the test asks and gathers what it prints while
 * it runs. The constructor sets up the descriptors; after that, read_until and wait both pull data
 * through read_some, which fills the two buffers and closes a stream at its end. A negative
 * status_ means the child has not been reaped yet, and wait, kill and the destructor decide by it.
 */
#include "live_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace harness_tests {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it must be called before anything else can change it.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

LiveProcess::LiveProcess(const std::string& program, const std::vector<std::string>& args, const StdoutSetup& setup) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  // Close-on-exec keeps the pipe's original descriptors out of the child; the copies made by the
  // dup2 actions stay open there.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (setup.kind) {
    case StdoutKind::Pipe:
    case StdoutKind::NonBlockingPipe:
    case StdoutKind::BrokenPipe:
      if (::pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe2");
      // The flag belongs to the open file description, which the child's copy shares. The read end
      // has its own and still blocks.
      if (setup.kind == StdoutKind::NonBlockingPipe) ::fcntl(out_pipe[1], F_SETFL, O_NONBLOCK);
      if (setup.kind == StdoutKind::BrokenPipe) {
        ::close(out_pipe[0]);
        out_pipe[0] = -1;
      }
      posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
      break;
    case StdoutKind::File:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case StdoutKind::Closed: posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO); break;
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // An ignored signal stays ignored across exec: the child starts with SIGPIPE ignored.
  struct sigaction previous {};
  // Signal dispositions are process-wide, so the change lasts only for the spawn and is undone
  // right after it.
  if (setup.kind == StdoutKind::BrokenPipe) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
  }
  const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  if (setup.kind == StdoutKind::BrokenPipe) ::sigaction(SIGPIPE, &previous, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or reading would never reach end of file once the child
  // has exited.
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  if (error != 0) {
    // posix_spawn returns its error instead of setting errno, which is where fail looks.
    errno = error;
    fail("cannot start " + program);
  }
}

LiveProcess::~LiveProcess() {
  // Killing first keeps the wait short; the wait reaps the child so that no zombie remains.
  if (status_ < 0) {
    kill();
    wait();
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

bool LiveProcess::read_some(std::chrono::milliseconds limit) {
  // poll skips a negative descriptor and leaves its revents at 0, so a closed stream can keep its
  // slot.
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  const int ready = ::poll(fds, 2, static_cast<int>(limit.count()));
  if (ready < 0 && errno != EINTR) fail("poll");
  int* fd[2] = {&out_fd_, &err_fd_};
  std::string* text[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    // After an interrupted poll both revents are still 0: nothing is read and the caller simply
    // tries again.
    if (*fd[i] < 0 || fds[i].revents == 0) continue;
    char block[65536];
    const ssize_t n = ::read(*fd[i], block, sizeof block);
    if (n > 0) {
      text[i]->append(block, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(*fd[i]);
      *fd[i] = -1;
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

const std::string& LiveProcess::read_until(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!out_.contains(text)) {
    // Rounded up, so 0.4 ms left polls for 1 ms instead of ending the loop early. The check below
    // also keeps a negative value from poll, which would wait without limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !read_some(left)) break;
  }
  return out_;
}

int LiveProcess::wait() {
  if (status_ >= 0) return status_;
  // Draining comes before waitpid, since a child blocked on a full pipe would never exit.
  while (read_some(std::chrono::milliseconds(-1))) {
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  // A child ended by SIGKILL (9) gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

void LiveProcess::kill() {
  // Once the child is reaped its pid may belong to another process, so no signal is sent then.
  if (status_ < 0) ::kill(pid_, SIGKILL);
}

}  // namespace harness_tests
