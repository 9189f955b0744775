// Starts a child with posix_spawn and reads its output and error at once.
#include "run_process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

extern char** environ;

namespace harness_tests {
namespace {

// Takes the error as an argument because ptsname_r and posix_spawn return theirs instead of
// setting errno.
[[noreturn]] void throw_errno(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Sole owner of a descriptor, with -1 for none. Declaring the moves rules out copies, so two
// objects cannot close the same number.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    // The descriptor held before goes to the source object, which closes it when it is destroyed
    // or reset.
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    // Forgetting the number keeps a second reset, or the destructor, from closing a descriptor
    // that has since been given the same number.
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The parent reads from one end and the child writes to the other. For a terminal these are the
// master and the slave side.
struct Channel {
  Fd read;
  Fd write;
};

Channel make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno(errno, "pipe2");
  return {Fd(fds[0]), Fd(fds[1])};
}

Channel make_terminal() {
  // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
  Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.get() < 0) throw_errno(errno, "posix_openpt");
  // The slave side can be opened only after it has been granted and unlocked.
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) throw_errno(errno, "grantpt");
  char name[128];
  if (const int error = ::ptsname_r(master.get(), name, sizeof name)) throw_errno(error, "ptsname_r");
  Fd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave.get() < 0) throw_errno(errno, "open pty");
  return {std::move(master), std::move(slave)};
}

std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  for (const auto& [name, value] : options.environment) {
    // The "=" makes the whole name match: changing HOME leaves HOMEDIR=x alone. Removing the old
    // entry first leaves one per changed name, and the last change to a name wins.
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers lead into the strings themselves, so `strings` must outlive the result and stay
// unmodified. The closing null is how exec finds the end of argv and the environment.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Reads both channels to their end at once, so that neither can fill up and stall the child.
void drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* targets[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      // poll ignores negative descriptors, so a finished channel keeps its slot while the other is
      // still read.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // end of a pipe; EIO once a terminal's other side is closed
        fds[i].fd = -1;
        --open;
        continue;
      }
      targets[i]->append(buffer, static_cast<std::size_t>(n));
    }
  }
}

bool closed_in_child(const ProcessOptions& options, int fd) {
  return std::ranges::find(options.closed, fd) != options.closed.end();
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& args, const ProcessOptions& options) {
  Channel out = options.terminal_output ? make_terminal() : make_pipe();
  Channel err = make_pipe();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const auto connect = [&](int fd, const Fd& target) {
    // A descriptor closed in the child leaves its pipe without a writer, so draining it ends at
    // once with empty text.
    if (closed_in_child(options, fd)) posix_spawn_file_actions_addclose(&actions, fd);
    else posix_spawn_file_actions_adddup2(&actions, target.get(), fd);
  };
  connect(STDOUT_FILENO, out.write);
  connect(STDERR_FILENO, err.write);
  if (closed_in_child(options, STDIN_FILENO)) posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  // posix_spawn wants pointers to non-const characters, hence copies of the arguments.
  std::vector<std::string> argv_strings = args;
  std::vector<std::string> env_strings = child_environment(options);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw_errno(error, "posix_spawn");
  // As long as the parent held these write ends, drain would never see the end of the output.
  out.write.reset();
  err.write.reset();

  ProcessResult result;
  // Must come before the wait: a child stalled on a full pipe would not exit.
  drain(out.read.get(), result.out, err.read.get(), result.err);
  int status = 0;
  struct rusage usage {};
  // wait4 rather than waitpid, because it also reports the CPU time used by this one child.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw_errno(errno, "wait4");
  }
  const auto seconds = [](const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
  };
  result.cpu_time = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, options);
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b". A last line without a newline counts too.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

ProcessOptions with_environment(const std::vector<std::string>& entries) {
  ProcessOptions options;
  for (const std::string& entry : entries) {
    // Only the first '=' splits, so "A=b=c" sets A to "b=c". "A=" sets an empty value, and a bare
    // "A" removes the variable.
    const std::size_t equals = entry.find('=');
    options.environment.emplace_back(entry.substr(0, equals),
                                     equals == std::string::npos
                                         ? std::nullopt
                                         : std::optional<std::string>(entry.substr(equals + 1)));
  }
  return options;
}

}  // namespace harness_tests
