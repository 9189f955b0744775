// A test executable whose tests change the state of the process they run in
// as real test code does: they fork and let the child return, throw, exit or
// abort; they reset the fatal signals' handlers, block SIGSEGV or disable the
// alternate signal stack before a later test crashes; they close every
// descriptor and open files in their numbers. process_state_tests runs it,
// each time with the tests of one scenario, whose names sort in the order the
// scenario needs.
//
// The descriptor tests open their files in the folder PROCESS_STATE_DIR names.
#include <harness/harness.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

pid_t forked() {
  const pid_t pid = ::fork();
  HARNESS_ASSERT(pid >= 0);
  return pid;
}

// The status of the child `pid`, once it has ended.
int status_of(pid_t pid) {
  int status = 0;
  HARNESS_ASSERT(::waitpid(pid, &status, 0) == pid);
  return status;
}

HARNESS_TEST(fork_child_aborts) {
  const pid_t pid = forked();
  if (pid == 0) std::abort();
  const int status = status_of(pid);
  HARNESS_ASSERT(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
}

// exit() ends a forked child as it would any program: with its status.
HARNESS_TEST(fork_child_exits) {
  const pid_t pid = forked();
  if (pid == 0) std::exit(7);
  const int status = status_of(pid);
  HARNESS_ASSERT(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// The child goes back into the harness, which must run nothing more in it.
HARNESS_TEST(fork_child_returns) {
  const pid_t pid = forked();
  if (pid == 0) return;
  const int status = status_of(pid);
  HARNESS_ASSERT(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

HARNESS_TEST(fork_child_throws) {
  const pid_t pid = forked();
  HARNESS_ASSERT(pid != 0);
  const int status = status_of(pid);
  HARNESS_ASSERT(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

HARNESS_TEST(fork_sibling_fails) { HARNESS_ASSERT(1 + 1 == 3); }

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

HARNESS_TEST(signals_1_block_segv) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGSEGV);
  sigaddset(&blocked, SIGBUS);
  HARNESS_ASSERT(::pthread_sigmask(SIG_BLOCK, &blocked, nullptr) == 0);
}

HARNESS_TEST(signals_1_disable_alternate_stack) {
  stack_t none{};
  none.ss_flags = SS_DISABLE;
  HARNESS_ASSERT(::sigaltstack(&none, nullptr) == 0);
}

HARNESS_TEST(signals_1_reset_handlers) {
  for (const int signal : fatal_signals) HARNESS_ASSERT(::signal(signal, SIG_DFL) != SIG_ERR);
}

// A real fault, which neither the compiler nor a sanitizer sees coming: a
// store to a page that may not be touched.
HARNESS_TEST(signals_2_segfaults) {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  HARNESS_ASSERT(page != MAP_FAILED);
  *static_cast<volatile int*>(page) = 1;
}

// Recurses until the stack runs out, a page a frame.
std::uint64_t deeper(std::uint64_t depth) {
  volatile char frame[4096];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (depth == UINT64_MAX) return 0;
  return deeper(depth + 1) + static_cast<std::uint64_t>(frame[(depth + 1) % sizeof frame]);
}

// Sleeps on the calling thread, so that the overflow after it runs on
// another of the run's threads; the crash ends the run before it wakes.
HARNESS_TEST(signals_0_holds_the_calling_thread) { std::this_thread::sleep_for(std::chrono::seconds(5)); }

HARNESS_TEST(signals_2_overflows_stack) { HARNESS_ASSERT(deeper(0) != 1); }

HARNESS_TEST(signals_3_not_reached) {}

std::string scratch_path(int number) {
  const char* folder = std::getenv("PROCESS_STATE_DIR");
  HARNESS_ASSERT(folder != nullptr);
  return std::string(folder) + "/scratch" + std::to_string(number) + ".txt";
}

int open_scratch(int number) {
  const int fd = ::open(scratch_path(number).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  HARNESS_ASSERT(fd >= 0);
  return fd;
}

// Its files stay open, in the lowest numbers, for the rest of the run.
HARNESS_TEST(descriptors_1_closed_and_files_opened) {
  HARNESS_ASSERT(::close_range(3, ~0U, 0) == 0);
  for (int number = 0; number < 8; ++number) open_scratch(number);
}

// One file in every number up to the descriptor limit (or 4096).
HARNESS_TEST(descriptors_1_closed_and_every_number_taken) {
  HARNESS_ASSERT(::close_range(3, ~0U, 0) == 0);
  const int fd = open_scratch(0);
  rlimit files{};
  HARNESS_ASSERT(::getrlimit(RLIMIT_NOFILE, &files) == 0);
  const int last = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 4096)) - 1;
  for (int number = fd + 1; number <= last; ++number) HARNESS_ASSERT(::dup2(fd, number) == number);
}

HARNESS_TEST(descriptors_2_passes) {}

}  // namespace
