#include "os/own_process.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "os/output.hpp"

namespace harness {
namespace {

// The owner's pid, or 0 before own_this_process(). Lock-free, so that the
// signal handlers may read it.
std::atomic<pid_t> owner{0};
std::atomic<bool> forked{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void in_forked_child() { forked.store(owner.load(std::memory_order_relaxed) != 0); }

}  // namespace

void own_this_process() noexcept {
  static const bool registered = ::pthread_atfork(nullptr, nullptr, in_forked_child) == 0;
  static_cast<void>(registered);
  owner.store(::getpid());
  forked.store(false);
}

bool forked_by_a_test() noexcept { return forked.load(std::memory_order_relaxed); }

bool outside_own_process() noexcept {
  const pid_t own = owner.load();
  return forked.load() || (own != 0 && ::getpid() != own);
}

void end_forked_return(std::string_view test) noexcept {
  // write(2) alone: the stdio locks may be held by a thread the fork left behind.
  for (const std::string_view part : {std::string_view("error: a forked process of test "), test,
                                      std::string_view(" returned into the harness; a process a test forks must "
                                                       "end with _exit() or by executing a program\n")}) {
    write_all(STDERR_FILENO, part);
  }
  ::_exit(exit_forked_return);
}

}  // namespace harness
