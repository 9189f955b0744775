#include "os/run_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "os/own_process.hpp"

namespace harness {
namespace {

// The write end of the pipe of the RunSignals that exists, else -1. Lock-free,
// so that the handler may read it.
std::atomic<int> signal_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_signal(int signal) {
  const int saved_errno = errno;
  if (outside_own_process()) {
    // A child forked by a test is not the run: it takes the signal's default action.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved_errno;
    return;
  }
  const auto byte = static_cast<unsigned char>(signal);
  // A full pipe holds a signal already, which is enough.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe.load(), &byte, 1);
  errno = saved_errno;
}

}  // namespace

RunSignals::RunSignals() {
  saved_[0].signal = SIGCHLD;
  saved_[1].signal = SIGINT;
  saved_[2].signal = SIGTERM;
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  saved_[0].replaced = ::sigaction(SIGCHLD, &default_action, &saved_[0].action) == 0;

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_.reset(ends[0]);
  write_.reset(ends[1]);
  signal_pipe.store(ends[1]);
  struct sigaction handler {};
  handler.sa_handler = on_signal;
  handler.sa_flags = SA_RESTART;
  ::sigemptyset(&handler.sa_mask);
  for (int i = 1; i < 3; ++i) {
    Saved& saved = saved_[i];
    if (::sigaction(saved.signal, nullptr, &saved.action) != 0 || saved.action.sa_handler == SIG_IGN) continue;
    saved.replaced = ::sigaction(saved.signal, &handler, nullptr) == 0;
  }
}

RunSignals::~RunSignals() { finish(); }

int RunSignals::take() noexcept {
  // All that came, so that the pipe shows nothing new to the next poll().
  int first = 0;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t n = read_ ? ::read(read_.get(), bytes, sizeof bytes) : 0;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return first;
    if (first == 0) first = bytes[0];
  }
}

int RunSignals::finish() noexcept {
  if (!finished_) {
    finished_ = true;
    for (const Saved& saved : saved_) {
      if (saved.replaced) ::sigaction(saved.signal, &saved.action, nullptr);
    }
    signal_pipe.store(-1);
  }
  return take();
}

}  // namespace harness
