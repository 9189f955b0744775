// A test executable whose tests misuse their own process: they leave a process
// running, in their group or as a daemon in a session of its own, ignore
// SIGTERM, close descriptors they did not open, write more than a run keeps
// and kill the fork server; and one that describes the process it runs in.
// isolation_hazards_tests runs it with --isolate; the tests that act on their
// first try only count their tries in a file each under HAZARDS_COUNTERS.
// With HAZARDS_TERM_FILE set,
// the process leaves_process_that_cleans_up leaves writes "terminated" there
// when SIGTERM comes.
//
// A test that starts a process appends "HARNESS_PID CHILD_PID STARTED_PID\n"
// to the file HAZARDS_PID_FILE names, if set, so that the driver can check
// that none is left and knows whom to signal. With HAZARDS_IGNORE_SIGCHLD set
// the executable starts itself again with SIGCHLD ignored, as a parent that
// ignores it leaves its children. With HAZARDS_START_THREAD set a thread is
// started before test_main, as a static initialiser might.
#include <array>
#include <harness/harness.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Appends this test's line to HAZARDS_PID_FILE.
void record(pid_t started) {
  const char* path = std::getenv("HAZARDS_PID_FILE");
  if (path == nullptr) return;
  const std::string line = std::to_string(::getppid()) + ' ' + std::to_string(::getpid()) + ' ' +
                           std::to_string(started) + '\n';
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  HARNESS_ASSERT(fd >= 0);
  HARNESS_ASSERT(::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()));
  ::close(fd);
}

// True once `pid` has a child.
bool has_a_child(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  char text[256];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  return n > 0;
}

// Starts `sleep 120`, which inherits this process's standard output and error
// (and so holds the capture pipes open), its signal dispositions and its group.
void start_sleeper() {
  char sleep[] = "sleep";
  char seconds[] = "120";
  char* argv[] = {sleep, seconds, nullptr};
  pid_t pid = -1;
  HARNESS_ASSERT(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0);
  record(pid);
}

// Starts `sleep 120` as a daemon: in a session of its own, by a child that
// ends at once, so that it is no child of the test's process either.
void start_daemon() {
  int ends[2];
  HARNESS_ASSERT(::pipe2(ends, O_CLOEXEC) == 0);
  const pid_t middle = ::fork();
  HARNESS_ASSERT(middle >= 0);
  if (middle == 0) {
    ::setsid();
    char sleep[] = "sleep";
    char seconds[] = "120";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) ::_exit(1);
    const ssize_t written = ::write(ends[1], &pid, sizeof pid);
    ::_exit(written == sizeof pid ? 0 : 1);
  }
  ::close(ends[1]);
  pid_t daemon = -1;
  const ssize_t got = ::read(ends[0], &daemon, sizeof daemon);
  ::close(ends[0]);
  int status = 0;
  HARNESS_ASSERT(::waitpid(middle, &status, 0) == middle);
  HARNESS_ASSERT(got == sizeof daemon);
  HARNESS_ASSERT(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  record(daemon);
}

[[noreturn]] void hang() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

HARNESS_TEST(leaves_background_process) { start_sleeper(); }

HARNESS_TEST(leaves_daemon) { start_daemon(); }

// Starts one in a session of its own, without a double fork.
HARNESS_TEST(leaves_process_in_new_session) {
  char sleep[] = "sleep";
  char seconds[] = "120";
  char* argv[] = {sleep, seconds, nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  HARNESS_ASSERT(::posix_spawnp(&pid, "sleep", nullptr, &attributes, argv, environ) == 0);
  posix_spawnattr_destroy(&attributes);
  record(pid);
}

// Leaves a shell that, at SIGTERM, notes it in HAZARDS_TERM_FILE and exits.
HARNESS_TEST(leaves_process_that_cleans_up) {
  const char* path = std::getenv("HAZARDS_TERM_FILE");
  HARNESS_ASSERT(path != nullptr);
  const std::string script = std::string("trap 'echo terminated > ") + path + "; exit 0' TERM; sleep 120 & wait";
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, const_cast<char*>(script.c_str()), nullptr};
  pid_t pid = -1;
  HARNESS_ASSERT(::posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) == 0);
  // Until the shell has set its trap: it then starts sleep.
  for (int tries = 0; tries < 500 && !has_a_child(pid); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  record(pid);
}

// Starts children and waits for each, or leaves one that has ended unreaped:
// neither leaves a process running.
HARNESS_TEST(waits_for_its_children) {
  const pid_t waited = ::fork();
  HARNESS_ASSERT(waited >= 0);
  if (waited == 0) ::_exit(0);
  HARNESS_ASSERT(::waitpid(waited, nullptr, 0) == waited);
  const pid_t unreaped = ::fork();
  HARNESS_ASSERT(unreaped >= 0);
  if (unreaped == 0) ::_exit(0);
  siginfo_t info{};
  HARNESS_ASSERT(::waitid(P_PID, static_cast<id_t>(unreaped), &info, WEXITED | WNOWAIT) == 0);
}

HARNESS_TEST(hangs_with_daemon) {
  start_daemon();
  hang();
}

HARNESS_TEST(hangs_with_background_process) {
  start_sleeper();
  hang();
}

HARNESS_TEST(hangs_ignoring_sigterm) {
  ::signal(SIGTERM, SIG_IGN);
  start_sleeper();  // which ignores it too
  hang();
}

HARNESS_TEST(closes_descriptors_then_passes) {
  for (int fd = 3; fd <= 64; ++fd) ::close(fd);
}

HARNESS_TEST(killed_by_realtime_signal) { ::raise(SIGRTMIN + 5); }

// Its last output goes straight to the pipe, and the process ends before the
// test does.
HARNESS_TEST(prints_then_exits) {
  constexpr std::string_view words = "last words\n";
  HARNESS_ASSERT(::write(STDOUT_FILENO, words.data(), words.size()) == static_cast<ssize_t>(words.size()));
  ::_exit(3);
}

// This try's number, from 1, counted in the file `name` under HAZARDS_COUNTERS.
int next_try(const std::string& name) {
  const char* dir = std::getenv("HAZARDS_COUNTERS");
  HARNESS_ASSERT(dir != nullptr);
  const std::string path = std::string(dir) + "/" + name;
  int tries = 0;
  if (std::FILE* in = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(in, "%d", &tries) != 1) tries = 0;
    std::fclose(in);
  }
  std::FILE* out = std::fopen(path.c_str(), "w");
  HARNESS_ASSERT(out != nullptr);
  std::fprintf(out, "%d", ++tries);
  std::fclose(out);
  return tries;
}

HARNESS_TEST(hangs_once) {
  if (next_try("hangs_once") == 1) hang();
}

HARNESS_TEST(fails_then_hangs) {
  if (next_try("fails_then_hangs") > 1) hang();
  harness::fail("first try");
}

// As much as the run keeps of one stream, on every try.
HARNESS_TEST(floods_stdout_and_fails) {
  const std::string out(std::size_t{8} * 1024 * 1024, 'o');
  std::fwrite(out.data(), 1, out.size(), stdout);
  harness::fail("flooded");
}

HARNESS_TEST(says_hello_and_fails) {
  std::fputs("hello\n", stdout);
  std::fputs("said on standard error\n", stderr);
  harness::fail("said hello");
}

HARNESS_TEST(closes_descriptors_then_fails) {
  for (int fd = 3; fd <= 64; ++fd) ::close(fd);
  const bool after_closing_descriptors = false;
  HARNESS_ASSERT(after_closing_descriptors);
}

// How many tests have run in this process: none, in a fresh one, before the test that asks.
int tests_run_here = 0;

HARNESS_TEST(passes) { ++tests_run_here; }

// What can be read of `path`: nothing once the process a /proc file
// describes has gone, as a sibling can between readdir() and the read.
std::string read_text(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char block[4096];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Field 4 of /proc/PID/stat: the parent of `pid`, or 0.
pid_t parent_of(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  char state = 0;
  int parent = 0;
  return std::sscanf(stat.c_str() + name_end + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// The open descriptors but the one listing them, each with what it reads or
// writes ("pipe" for any pipe) and whether it closes on exec.
std::vector<std::pair<int, std::string>> open_descriptors() {
  std::vector<std::pair<int, std::string>> found;
  DIR* directory = ::opendir("/proc/self/fd");
  HARNESS_ASSERT(directory != nullptr);
  while (const dirent* entry = ::readdir(directory)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd == ::dirfd(directory)) continue;
    char target[256];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    const std::string_view path(target, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    std::string kind = path.starts_with("pipe:") ? "pipe" : std::string(path);
    if ((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) kind += " (close-on-exec)";
    found.emplace_back(fd, kind);
  }
  ::closedir(directory);
  std::ranges::sort(found);
  return found;
}

std::string disposition(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  if (action.sa_handler == SIG_DFL) return "default";
  return action.sa_handler == SIG_IGN ? "ignored" : "handled";
}

// Prints what its process holds, a "what: value" line each, for the driver to
// compare between a copy made by the fork server and the harness executed again.
HARNESS_TEST(sees_a_fresh_process) {
  std::string report;
  const auto line = [&report](const std::string& what, const std::string& value) {
    report += what + ": " + value + "\n";
  };
  const std::string command_line = read_text("/proc/self/cmdline");
  line("started", command_line.contains(std::string_view("--run-one\0", 10)) ? "executed" : "copied");
  line("tests run before in this process", std::to_string(tests_run_here));
  line("grandparent", std::to_string(parent_of(::getppid())));
  line("own process group", ::getpgrp() == ::getpid() ? "yes" : "no");
  // What pthread functions take for this thread's id, and the list of robust
  // mutexes the kernel releases when a thread dies: fork() sets both in a child.
  pid_t* tid_record = nullptr;
  const bool recorded = ::prctl(PR_GET_TID_ADDRESS, &tid_record) == 0 && tid_record != nullptr;
  line("thread id as recorded", !recorded ? "unknown" : *tid_record == ::gettid() ? "its own" : "another's");
  void* robust_list = nullptr;
  std::size_t robust_length = 0;
  ::syscall(SYS_get_robust_list, 0, &robust_list, &robust_length);
  line("robust mutex list", robust_list != nullptr ? "registered" : "none");
  cpu_set_t cpus;
  line("CPUs it may run on", ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? std::to_string(CPU_COUNT(&cpus)) : "?");
  int subreaper = 0;
  ::prctl(PR_GET_CHILD_SUBREAPER, &subreaper);
  line("child subreaper", subreaper != 0 ? "yes" : "no");
  int death_signal = 0;
  ::prctl(PR_GET_PDEATHSIG, &death_signal);
  line("parent's death signal", death_signal == 0 ? "none" : sigabbrev_np(death_signal));
  char byte;
  line("standard input", ::read(STDIN_FILENO, &byte, 1) == 0 ? "at its end" : "readable");
  std::string others;
  int closed_on_exec = 0;
  for (const auto& [fd, kind] : open_descriptors()) {
    if (fd <= STDERR_FILENO) {
      line("descriptor " + std::to_string(fd), kind);
    } else if (kind.ends_with("(close-on-exec)")) {
      ++closed_on_exec;  // the result descriptor, and any the harness left open
    } else {
      others += (others.empty() ? "" : ", ") + kind;  // the harness's own, inherited
    }
  }
  line("descriptors above 2 closed on exec", std::to_string(closed_on_exec));
  line("descriptors above 2 kept on exec", others.empty() ? "none" : others);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGSEGV, SIGABRT}) {
    line(std::string("SIG") + sigabbrev_np(signal), disposition(signal));
  }
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  std::string blocked_names;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (::sigismember(&blocked, signal) == 1) blocked_names += std::to_string(signal) + ' ';
  }
  line("blocked signals", blocked_names.empty() ? "none" : blocked_names);
  std::fputs(report.c_str(), stdout);
}

// Kills every other child of its parent: the fork server, when there is one.
HARNESS_TEST(kills_its_siblings) {
  DIR* directory = ::opendir("/proc");
  HARNESS_ASSERT(directory != nullptr);
  while (const dirent* entry = ::readdir(directory)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid > 0 && pid != ::getpid() && parent_of(pid) == ::getppid()) ::kill(pid, SIGKILL);
  }
  ::closedir(directory);
}

// More than the run keeps of one stream, to each stream, from each of the
// floods_output_NN tests.
constexpr std::size_t flood_bytes = 9 * 1024 * 1024;
constexpr int flood_tests = 64;

void floods_output() {
  const std::string out(flood_bytes, 'o');
  const std::string err(flood_bytes, 'e');
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  harness::fail("flooded");
}

// All a stream keeps on standard error, a byte on standard output, and a
// pass, from each of the stderr_flood_passes_N tests; stderr_flood_then_hello
// runs after them.
constexpr int stderr_flood_tests = 9;

void floods_stderr_and_passes() {
  const std::string err(std::size_t{8} * 1024 * 1024, 'e');
  std::fwrite(err.data(), 1, err.size(), stderr);
  std::fputs("x", stdout);
}

void says_hello() {
  std::fputs("hello\n", stdout);
  harness::fail("said hello");
}

constexpr std::array fixed_tests{leaves_background_process_test,
                                 leaves_daemon_test,
                                 leaves_process_in_new_session_test,
                                 leaves_process_that_cleans_up_test,
                                 waits_for_its_children_test,
                                 hangs_with_daemon_test,
                                 closes_descriptors_then_passes_test,
                                 killed_by_realtime_signal_test,
                                 prints_then_exits_test,
                                 hangs_once_test,
                                 fails_then_hangs_test,
                                 floods_stdout_and_fails_test,
                                 says_hello_and_fails_test,
                                 hangs_with_background_process_test,
                                 hangs_ignoring_sigterm_test,
                                 closes_descriptors_then_fails_test,
                                 passes_test,
                                 sees_a_fresh_process_test,
                                 kills_its_siblings_test};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("HAZARDS_IGNORE_SIGCHLD") != nullptr) {
    ::unsetenv("HAZARDS_IGNORE_SIGCHLD");
    ::signal(SIGCHLD, SIG_IGN);
    ::execv("/proc/self/exe", argv);
    std::perror("execv");
    return 2;
  }
  if (std::getenv("HAZARDS_START_THREAD") != nullptr) {
    std::thread([] {
      for (;;) ::pause();
    }).detach();
  }
  static std::vector<std::string> flood_names;
  std::vector<harness::TestEntry> registry(fixed_tests.begin(), fixed_tests.end());
  for (int i = 0; i < flood_tests; ++i) {
    flood_names.push_back((i < 10 ? "floods_output_0" : "floods_output_") + std::to_string(i));
  }
  for (int i = 0; i < stderr_flood_tests; ++i) flood_names.push_back("stderr_flood_passes_" + std::to_string(i));
  for (const std::string& name : flood_names) {
    registry.push_back(harness::make_entry(name, __FILE__, __LINE__,
                                           name.starts_with("stderr") ? &floods_stderr_and_passes : &floods_output));
  }
  registry.push_back(harness::make_entry("stderr_flood_then_hello", __FILE__, __LINE__, &says_hello));
  return harness::test_main(registry, argc, argv);
}
