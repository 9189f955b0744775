#include "isolate/fork_server.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "os/process_groups.hpp"

namespace harness {
namespace {

// The harness asks for a copy with a Request and, as SCM_RIGHTS, the copy's
// standard output, standard error and result descriptors; the server answers
// with the copy's pid, or minus the error.
struct Request {
  TestEntry test;
  bool alone;  // no other test runs meanwhile
};
static_assert(std::is_trivially_copyable_v<TestEntry>, "entries are sent as bytes");
struct Reply {
  std::int64_t pid_or_error;
};
constexpr int passed_descriptors = 3;

// What each copy needs to know of the harness, taken before the server is made.
struct Lineage {
  pid_t harness;      // the parent of every copy
  pid_t* tid_slot;    // where glibc keeps the thread's id; null when the kernel does not tell
  void* robust_list;  // glibc's list of robust mutexes held, null when there is none
  std::size_t robust_length;
  sigset_t mask;                  // the harness's signal mask
  std::optional<cpu_set_t> cpus;  // the CPUs the harness may run on, when known
};

bool shortage(int error) { return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE; }

// True when this process has one thread, as field 20 of /proc/self/stat
// tells; false when that cannot be read.
bool single_threaded() {
  const UniqueFd stat(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC));
  if (!stat) return false;
  char buffer[1024];
  const ssize_t n = ::read(stat.get(), buffer, sizeof buffer);
  if (n <= 0) return false;
  std::string_view text(buffer, static_cast<std::size_t>(n));
  // The command name, field 2, is in parentheses and may hold spaces and parentheses.
  const auto name_end = text.rfind(')');
  if (name_end == std::string_view::npos) return false;
  text.remove_prefix(name_end + 1);
  for (int field = 2; field < 20; ++field) {
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return false;
    text.remove_prefix(space + 1);
  }
  long threads = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  return error == std::errc{} && threads == 1;
}

Lineage lineage_of_this_process() {
  Lineage lineage{};
  lineage.harness = ::getpid();
  // glibc hands the kernel this address at start-up, to clear when the thread ends.
  if (::prctl(PR_GET_TID_ADDRESS, &lineage.tid_slot) != 0 || lineage.tid_slot == nullptr ||
      *lineage.tid_slot != ::gettid()) {
    lineage.tid_slot = nullptr;
  }
  if (::syscall(SYS_get_robust_list, 0, &lineage.robust_list, &lineage.robust_length) != 0) {
    lineage.robust_list = nullptr;
  }
  if (cpu_set_t cpus; ::sched_getaffinity(0, sizeof cpus, &cpus) == 0) lineage.cpus = cpus;
  return lineage;
}

// A copy of this process, as fork() makes it but without running any fork
// handler: 0 in the copy, the copy's pid here, -1 with errno when none was
// made. A `sibling` is a child of this process's parent.
pid_t copy_process(const Lineage& lineage, bool sibling) {
  unsigned long flags = SIGCHLD;
  if (lineage.tid_slot != nullptr) flags |= CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID;
  if (sibling) flags |= CLONE_PARENT;
#if defined(__x86_64__) || defined(__aarch64__)
  // flags, stack (none: the copy runs on a copy of this stack), parent's tid, child's tid, TLS.
  const long pid = ::syscall(SYS_clone, flags, nullptr, nullptr, lineage.tid_slot, 0UL);
#else
  // Other architectures order clone's arguments otherwise.
  errno = ENOSYS;
  const long pid = -1;
#endif
  if (pid == 0 && lineage.robust_list != nullptr) {
    // The kernel forgets a new process's list: glibc's fork() registers it again too.
    ::syscall(SYS_set_robust_list, lineage.robust_list, lineage.robust_length);
  }
  return static_cast<pid_t>(pid);
}

// Closes every descriptor marked close-on-exec, as executing a program
// would, but `keep` and the standard ones, which each copy replaces: test_main
// opened any of them that was closed, so that no descriptor received takes
// their numbers. False when /proc/self/fd cannot be read.
bool close_as_exec_would(int keep) {
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return false;
  std::vector<int> closing;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
    if (fd <= STDERR_FILENO || fd == keep || fd == ::dirfd(directory)) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) != 0) closing.push_back(fd);
  }
  ::closedir(directory);
  for (const int fd : closing) ::close(fd);
  return true;
}

// Takes the next request off `socket`: 1 with the request and its
// descriptors, 0 when the harness has closed its end, -1 with the error
// when the request came without its descriptors.
int receive(int socket, Request& request, int (&fds)[passed_descriptors], int& error) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)];
  iovec data{&request, sizeof request};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  do n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return 0;  // the harness is gone, or the socket failed: either way the end
  int got = 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      if (got < passed_descriptors) {
        fds[got++] = fd;
      } else {
        ::close(fd);
      }
    }
  }
  if (n == sizeof request && got == passed_descriptors && (message.msg_flags & MSG_CTRUNC) == 0) return 1;
  for (int i = 0; i < got; ++i) ::close(fds[i]);
  error = (message.msg_flags & MSG_CTRUNC) != 0 ? EMFILE : EPROTO;
  return -1;
}

void reply(int socket, std::int64_t pid_or_error) {
  const Reply answer{pid_or_error};
  while (::send(socket, &answer, sizeof answer, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// A copy of the server. One to run `alone` is made on the server's CPU,
// which the server is about to leave idle: the scheduler would place a new
// process on an idle CPU, and waking one can take longer than a short test.
// The copy takes back the CPUs the harness may use before it runs anything.
pid_t copy_server(const Lineage& lineage, bool alone) {
  cpu_set_t this_cpu;
  CPU_ZERO(&this_cpu);
  const int cpu = ::sched_getcpu();
  bool here = alone && lineage.cpus && cpu >= 0 && cpu < CPU_SETSIZE;
  if (here) {
    CPU_SET(cpu, &this_cpu);
    here = ::sched_setaffinity(0, sizeof this_cpu, &this_cpu) == 0;
  }
  const pid_t pid = copy_process(lineage, true);
  const int error = errno;
  if (here) ::sched_setaffinity(0, sizeof *lineage.cpus, &*lineage.cpus);  // here, in the copy, or both
  errno = error;
  return pid;
}

// The copy's side: its descriptors, group and parent's death set, it runs its job and exits.
[[noreturn]] void run_copy(const Lineage& lineage, int socket, int null, const int (&fds)[passed_descriptors],
                           const TestEntry& test, ForkServer::Job run) noexcept {
  ::close(socket);
  ::setpgid(0, 0);  // before anything it runs can start a process; the harness sets it too
  // The signal comes when the harness's main thread, which made the server,
  // ends: stopped, the copy starts nothing more, and the server, which sees
  // the harness go too, kills it with all it started (end_copies). Killed at
  // once, it would hand its descendants to a process that lets them run on.
  ::prctl(PR_SET_PDEATHSIG, SIGSTOP);
  if (::getppid() != lineage.harness) ::_exit(1);  // no one is left to report to
  ::dup2(null, STDIN_FILENO);
  ::dup2(fds[0], STDOUT_FILENO);
  ::dup2(fds[1], STDERR_FILENO);
  for (const int fd : {null, fds[0], fds[1]}) ::close(fd);
  ::pthread_sigmask(SIG_SETMASK, &lineage.mask, nullptr);
  std::exit(run(test, fds[2]));
}

// The copies the server made that may still run, each with a pidfd, which
// shows whether it has ended and keeps its pid from naming another.
struct Copy {
  pid_t pid;
  int pidfd;
};

// Forgets the copies that have ended.
void forget_ended(std::vector<Copy>& copies) {
  std::erase_if(copies, [](const Copy& copy) {
    pollfd ended{copy.pidfd, POLLIN, 0};
    if (::poll(&ended, 1, 0) == 0) return false;
    ::close(copy.pidfd);
    return true;
  });
}

// The harness is gone: the copies still running, and all they started, are killed.
void end_copies(std::vector<Copy>& copies) {
  forget_ended(copies);
  for (const Copy& copy : copies) kill_tree(copy.pid, true);
}

// The server's side: answers requests until the harness closes its end,
// which it does when it ends, killed or not. The server has no parent's
// death signal: killed with the harness, it could not kill the copies.
[[noreturn]] void serve(const Lineage& lineage, int socket, ForkServer::Job run) noexcept {
  if (::getppid() != lineage.harness) ::_exit(1);
  // Out of the harness's group, so that a ^C meant for the harness leaves the server be.
  ::setpgid(0, 0);
  // Ignored, the kernel would reap a test's own children itself and their
  // exit statuses would be lost: the copies find it at its default, as the run sets it.
  struct sigaction chld {};
  if (::sigaction(SIGCHLD, nullptr, &chld) == 0 && chld.sa_handler == SIG_IGN) {
    chld.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &chld, nullptr);
  }
  if (!close_as_exec_would(socket)) ::_exit(1);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) ::_exit(1);
  // Signals stay blocked here, as the harness blocked them to make the
  // server: each copy takes the harness's mask back once it is set up.
  std::vector<Copy> copies;
  for (;;) {
    Request request{};
    int fds[passed_descriptors];
    int error = 0;
    const int received = receive(socket, request, fds, error);
    if (received == 0) {
      end_copies(copies);
      ::_exit(0);
    }
    if (received < 0) {
      reply(socket, -error);
      continue;
    }
    const pid_t pid = copy_server(lineage, request.alone);
    if (pid == 0) {
      for (const Copy& copy : copies) ::close(copy.pidfd);
      run_copy(lineage, socket, null, fds, request.test, run);
    }
    error = errno;
    for (const int fd : fds) ::close(fd);
    forget_ended(copies);
    if (pid > 0) {
      const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
      if (pidfd >= 0) {
        ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
        copies.push_back({pid, pidfd});
      }
    }
    reply(socket, pid > 0 ? pid : -error);
  }
}

}  // namespace

std::optional<ForkServer> ForkServer::start(Job job) {
  if (!single_threaded()) return std::nullopt;
  Lineage lineage = lineage_of_this_process();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  UniqueFd harness_end(ends[0]);
  UniqueFd server_end(ends[1]);
  // Each copy would write again what the stdio buffers hold.
  std::fflush(nullptr);
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &lineage.mask);
  const pid_t pid = copy_process(lineage, false);
  if (pid == 0) {
    harness_end.reset();
    serve(lineage, server_end.get(), job);
  }
  ::pthread_sigmask(SIG_SETMASK, &lineage.mask, nullptr);
  if (pid < 0) return std::nullopt;
  return ForkServer(pid, std::move(harness_end));
}

ForkServer::~ForkServer() {
  if (pid_ < 0) return;
  socket_.reset();
  // Idle between requests, it has nothing to finish.
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::expected<pid_t, int> ForkServer::start_test(const TestEntry& test, bool alone, int out, int err, int result) {
  if (!socket_) return std::unexpected(ESRCH);
  const Request request{test, alone};
  const int fds[passed_descriptors] = {out, err, result};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
  iovec data{const_cast<Request*>(&request), sizeof request};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(header), fds, sizeof fds);

  // A whole request, then a whole reply: anything less, and the server is gone.
  ssize_t sent;
  do sent = ::sendmsg(socket_.get(), &message, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  if (sent < 0 && shortage(errno)) return std::unexpected(errno);
  Reply answer{};
  ssize_t received = -1;
  if (sent == sizeof request) {
    do received = ::recv(socket_.get(), &answer, sizeof answer, 0);
    while (received < 0 && errno == EINTR);
  }
  if (received != sizeof answer) {
    socket_.reset();
    return std::unexpected(ESRCH);
  }
  if (answer.pid_or_error > 0) {
    const auto pid = static_cast<pid_t>(answer.pid_or_error);
    // The copy sets its group too; whichever comes first, the group is there
    // before the harness can signal it.
    ::setpgid(pid, pid);
    return pid;
  }
  const auto error = static_cast<int>(-answer.pid_or_error);
  if (!shortage(error)) socket_.reset();
  return std::unexpected(error);
}

}  // namespace harness
