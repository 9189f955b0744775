// The handlers that end the report of a run in threads when the process
// ends under it, and the watch that installs them for the run.
#include "run/abnormal_end.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "harness/main.hpp"
#include "os/own_process.hpp"
#include "run/output_capture.hpp"
#include "run/run_recorder.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<const AbnormalEndWatch::Run*> watched{nullptr};
// The thread that is ending the run, or 0.
std::atomic<pid_t> ending_thread{0};
// The thread that ran the last run to finish: its exit() is the process's own.
std::atomic<pid_t> finished_run_thread{0};

pid_t this_thread() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void sleep_ms(long milliseconds) noexcept {
  timespec left{milliseconds / 1000, milliseconds % 1000 * 1000 * 1000};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// For a thread that may not end the process itself: the thread ending the
// run does, once the report is out.
[[noreturn]] void wait_for_the_end() noexcept {
  for (;;) ::pause();
}

std::string_view signal_cause(int signal) noexcept {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV (Segmentation fault)";
    case SIGBUS: return "SIGBUS (Bus error)";
    case SIGFPE: return "SIGFPE (Floating point exception)";
    case SIGILL: return "SIGILL (Illegal instruction)";
    case SIGABRT: return "SIGABRT (Aborted)";
    default: return "a fatal signal";
  }
}

// Text joined without allocating; too long a text is cut.
template <std::size_t Size>
class FixedText {
 public:
  FixedText& operator+=(std::string_view text) noexcept {
    const std::size_t length = std::min(text.size(), Size - length_);
    std::copy_n(text.data(), length, bytes_ + length_);
    length_ += length;
    return *this;
  }
  std::string_view view() const noexcept { return {bytes_, length_}; }

 private:
  char bytes_[Size];
  std::size_t length_ = 0;
};

// Ends the watched run's report; false when it had finished. Called by one
// thread at most (the one in ending_thread), hence the static texts.
bool end_run(const AbnormalEndWatch::Run& run, bool crashed, std::string_view cause) noexcept {
  static FixedText<128> headline;
  static FixedText<160> message;
  headline = {};
  message = {};
  headline += crashed ? "test process crashed: " : "test process exited: ";
  headline += cause;
  message += headline.view();
  message += " while the test was running";
  const std::size_t count = run.slots->snapshot(run.running_room, Clock::now());
  return run.recorder->cut_short({.crashed = crashed,
                                  .cause = cause,
                                  .headline = headline.view(),
                                  .message = message.view(),
                                  .running = {},
                                  .not_run = {},
                                  .counts = {},
                                  .duration = {}},
                                 run.running_room.first(count), run.not_run_room);
}

enum class Ending : std::uint8_t {
  Reported,     // this thread ended the run's report: the process is to end
  NoRun,        // no run is watched, or it had finished
  OtherThread,  // another thread is ending the run, and then the process
  ThisThread,   // this thread is ending the run already and got here again
};

Ending end_watched_run(bool crashed, std::string_view cause) noexcept {
  if (watched.load() == nullptr) return Ending::NoRun;
  const pid_t self = this_thread();
  pid_t ending = 0;
  if (!ending_thread.compare_exchange_strong(ending, self)) {
    return ending == self ? Ending::ThisThread : Ending::OtherThread;
  }
  // Looked at again now that it is claimed: the watch waits for the claim
  // to be given back before it goes.
  const AbnormalEndWatch::Run* run = watched.load();
  if (run != nullptr && end_run(*run, crashed, cause)) {
    // Standard output may be a machine-readable report, just ended: what no
    // test's report holds goes to standard error.
    if (run->capture != nullptr) run->capture->write_unreported(crashed);
    return Ending::Reported;
  }
  ending_thread.store(0);
  return Ending::NoRun;
}

void on_exit_call(std::string_view cause) noexcept {
  switch (end_watched_run(false, cause)) {
    case Ending::Reported: ::_exit(exit_test_failed);
    case Ending::OtherThread: wait_for_the_end();
    case Ending::ThisThread: return;  // an exit() from the report of the end: nothing to add
    case Ending::NoRun: break;
  }
  // Once a run has finished, an exit() from another thread than the run's
  // would end the process with its own status before the run's thread has
  // given the run's. That thread is about to: give it time to.
  const pid_t run_thread = finished_run_thread.load();
  if (run_thread != 0 && run_thread != this_thread()) sleep_ms(2000);
}

// A child forked by a test ends with the status it gave exit(), its output
// written out, and nothing of the run's: the rest of the exit handlers and
// the destructors of static objects belong to the harness's own process.
void exit_called(int status, void*) {
  if (outside_own_process()) {
    std::fflush(nullptr);
    ::_exit(status);
  }
  on_exit_call("exit() was called");
}
void quick_exit_called() {
  // quick_exit() goes on to _Exit() with its own status.
  if (outside_own_process()) return;
  on_exit_call("quick_exit() was called");
}

void on_fatal_signal(int signal, siginfo_t*, void*) {
  const int saved_errno = errno;
  // ThisThread: it failed while ending the run, and dies at once. A child
  // forked by a test dies of the signal with no word of the run's.
  if (!outside_own_process() && end_watched_run(true, signal_cause(signal)) == Ending::OtherThread) {
    wait_for_the_end();
  }
  // Dies of the signal: with the default action restored, raised again (and
  // for a fault, the faulting instruction run again) once the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal, &default_action, nullptr);
  ::raise(signal);
  errno = saved_errno;
}

// The action the watch gives the fatal signals.
const struct sigaction& fatal_action() noexcept {
  static const struct sigaction action = [] {
    struct sigaction made {};
    made.sa_sigaction = on_fatal_signal;
    made.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&made.sa_mask);
    return made;
  }();
  return action;
}

const sigset_t& fatal_set() noexcept {
  static const sigset_t set = [] {
    sigset_t made;
    sigemptyset(&made);
    for (const int signal : fatal_signals) sigaddset(&made, signal);
    return made;
  }();
  return set;
}

// Less than any system call takes: half the quickest one timed, by the clock
// the tests are timed by: of the sigaction() calls that install the watch's
// handlers, the calls a test would make to change them, and of each rearm's
// since (so that a CPU that speeds up later lowers it). Zero (always less)
// until then, and where the clock is too coarse to tell.
std::atomic<Duration> no_system_call_within{Duration::zero()};
static_assert(std::atomic<Duration>::is_always_lock_free);

void note_system_call(Duration took) noexcept {
  static const Duration resolution = [] {
    timespec tick{};
    return ::clock_getres(CLOCK_MONOTONIC, &tick) == 0 && tick.tv_sec == 0 ? Duration(tick.tv_nsec) : Duration::max();
  }();
  const Duration half = took / 2;
  if (half <= resolution) return;
  Duration now = no_system_call_within.load(std::memory_order_relaxed);
  while ((now == Duration::zero() || half < now) &&
         !no_system_call_within.compare_exchange_weak(now, half, std::memory_order_relaxed)) {
  }
}

// The SignalStack of the calling thread, if it has one.
constinit thread_local SignalStack* this_threads_stack = nullptr;

}  // namespace

SignalStack::SignalStack(std::span<char> memory)
    : own_memory_(memory.size() < signal_stack_size ? std::make_unique_for_overwrite<char[]>(signal_stack_size)
                                                    : nullptr),
      memory_(own_memory_ ? own_memory_.get() : memory.data()),
      outer_(this_threads_stack) {
  stack_t stack{};
  stack.ss_sp = memory_;
  stack.ss_size = signal_stack_size;
  installed_ = ::sigaltstack(&stack, &previous_) == 0;
  this_threads_stack = this;
}

SignalStack::~SignalStack() {
  this_threads_stack = outer_;
  if (installed_) ::sigaltstack(&previous_, nullptr);
}

void SignalStack::reinstall() const noexcept {
  if (!installed_) return;
  stack_t stack{};
  stack.ss_sp = memory_;
  stack.ss_size = signal_stack_size;
  ::sigaltstack(&stack, nullptr);
}

void rearm_after_test(Duration took) noexcept {
  if (took < no_system_call_within.load(std::memory_order_relaxed)) return;
  if (watched.load(std::memory_order_relaxed) == nullptr) return;
  const struct sigaction& ours = fatal_action();
  for (const int signal : fatal_signals) {
    struct sigaction now {};
    const auto before = Clock::now();
    if (::sigaction(signal, nullptr, &now) != 0) continue;
    if (signal == fatal_signals[0]) note_system_call(Clock::now() - before);
    if (now.sa_sigaction != ours.sa_sigaction || (now.sa_flags & ours.sa_flags) != ours.sa_flags) {
      ::sigaction(signal, &ours, nullptr);
    }
  }
  ::pthread_sigmask(SIG_UNBLOCK, &fatal_set(), nullptr);
  if (this_threads_stack != nullptr) this_threads_stack->reinstall();
}

AbnormalEndWatch::AbnormalEndWatch(RunRecorder& recorder, const WorkerSlots& slots, std::size_t plan_size,
                                   OutputCapture* capture)
    : running_room_(std::make_unique_for_overwrite<UnfinishedTest[]>(slots.slots())),
      not_run_room_(std::make_unique_for_overwrite<const TestEntry*[]>(plan_size)),
      run_{&recorder, &slots, {running_room_.get(), slots.slots()}, {not_run_room_.get(), plan_size}, capture} {
  // Handlers cannot be taken back: they do nothing while no run is watched.
  static const bool registered = ::on_exit(exit_called, nullptr) == 0 && std::at_quick_exit(quick_exit_called) == 0;
  static_cast<void>(registered);
  watched.store(&run_);
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i) {
    const auto before = Clock::now();
    ::sigaction(fatal_signals[i], &fatal_action(), &previous_actions_[i]);
    note_system_call(Clock::now() - before);
  }
}

AbnormalEndWatch::~AbnormalEndWatch() {
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i)
    ::sigaction(fatal_signals[i], &previous_actions_[i], nullptr);
  watched.store(nullptr);
  // A handler that found the run finished gives its claim back at once.
  while (ending_thread.load() != 0) sleep_ms(1);
  finished_run_thread.store(this_thread());
}

bool lock_for_handler(std::mutex& mutex) noexcept {
  for (int tries = 0; tries < 100; ++tries) {
    if (mutex.try_lock()) return true;
    sleep_ms(1);
  }
  return false;
}

}  // namespace harness
