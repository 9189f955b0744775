// A test executable whose tests misuse their own process: they leave a process
// running, ignore SIGTERM, close descriptors they did not open and write more
// than a run keeps. isolation_hazards_tests runs it with --isolate.
//
// A test that starts a process appends "HARNESS_PID CHILD_PID STARTED_PID\n"
// to the file HAZARDS_PID_FILE names, if set, so that the driver can check
// that none is left and knows whom to signal. With HAZARDS_IGNORE_SIGCHLD set
// the executable starts itself again with SIGCHLD ignored, as a parent that
// ignores it leaves its children.
#include <harness/harness.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Appends this test's line to HAZARDS_PID_FILE.
void record(pid_t started) {
  const char* path = std::getenv("HAZARDS_PID_FILE");
  if (path == nullptr) return;
  const std::string line =
      std::to_string(::getppid()) + ' ' + std::to_string(::getpid()) + ' ' + std::to_string(started) + '\n';
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  HARNESS_ASSERT(fd >= 0);
  HARNESS_ASSERT(::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()));
  ::close(fd);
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

[[noreturn]] void hang() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

HARNESS_TEST(leaves_background_process) { start_sleeper(); }

HARNESS_TEST(hangs_with_background_process) {
  start_sleeper();
  hang();
}

HARNESS_TEST(hangs_ignoring_sigterm) {
  ::signal(SIGTERM, SIG_IGN);
  start_sleeper();  // which ignores it too
  hang();
}

HARNESS_TEST(closes_descriptors_then_fails) {
  for (int fd = 3; fd <= 64; ++fd) ::close(fd);
  const bool after_closing_descriptors = false;
  HARNESS_ASSERT(after_closing_descriptors);
}

HARNESS_TEST(passes) {}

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

constexpr std::array fixed_tests{leaves_background_process_test, hangs_with_background_process_test,
                                 hangs_ignoring_sigterm_test, closes_descriptors_then_fails_test, passes_test};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("HAZARDS_IGNORE_SIGCHLD") != nullptr) {
    ::unsetenv("HAZARDS_IGNORE_SIGCHLD");
    ::signal(SIGCHLD, SIG_IGN);
    ::execv("/proc/self/exe", argv);
    std::perror("execv");
    return 2;
  }
  static std::vector<std::string> flood_names;
  std::vector<harness::TestEntry> registry(fixed_tests.begin(), fixed_tests.end());
  for (int i = 0; i < flood_tests; ++i) {
    flood_names.push_back((i < 10 ? "floods_output_0" : "floods_output_") + std::to_string(i));
  }
  for (const std::string& name : flood_names) {
    registry.push_back(harness::make_entry(name, __FILE__, __LINE__, &floods_output));
  }
  return harness::test_main(registry, argc, argv);
}
