// What a run in threads reports when the process ends under it. A test, or
// a thread it started, that calls exit() or quick_exit(), or a fatal signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) on any thread, ends the report
// at once (RunRecorder::cut_short): the tests running then fail as crashed,
// the rest are reported as not run, and the summary and the format's closing
// structure follow, written out. Then the process ends: with status 1 after
// an exit, by the same signal again after a crash, so that its status still
// says which. The signal handler only appends to the reporters' reserved
// buffers and calls write(2), on an alternate stack, so that a test that
// overflowed its stack is reported too.
//
// _exit() and SIGKILL end the process with no code of its own running: only
// --isolate, where each test has a process of its own, reports them. Their
// report lacks its end: no summary line, no closing JSON event, no closing
// JUnit element.
#pragma once

#include <signal.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>

#include "run/events.hpp"
#include "run/worker_slots.hpp"

namespace harness {

class OutputCapture;
class RunRecorder;

// The signals that end the report of a run before the process dies of them.
inline constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Takes `mutex` in a handler: waits up to 100 ms for the thread that holds
// it to leave it, which a thread stopped mid-event never does. False when
// it is not taken.
bool lock_for_handler(std::mutex& mutex) noexcept;

// Room for the handler: it formats into the reporters' buffers, not on the stack.
inline constexpr std::size_t signal_stack_size = std::size_t{64} * 1024;

// An alternate signal stack for the calling thread while the object lives:
// on `memory`, signal_stack_size bytes that outlive it, or without them on
// memory of its own.
class SignalStack {
 public:
  explicit SignalStack(std::span<char> memory = {});
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;
  ~SignalStack();

  // Installs the stack again, as a test may have put another or none.
  void reinstall() const noexcept;

 private:
  std::unique_ptr<char[]> own_memory_;
  char* memory_;
  bool installed_ = false;
  stack_t previous_{};  // the thread's alternate stack before, restored after
  SignalStack* outer_;  // the thread's SignalStack before this one
};

// After each test of a watched run, on the thread that ran it, which took
// `took`: what the test may have changed so that a later crash would end the
// process with no report, put back. The fatal signals' handlers (the test may
// have reset them to their default or put its own), unblocked in this
// thread's mask, and this thread's SignalStack as its alternate stack. A test
// can change none of them without a system call, and one that took less time
// than half the quickest system call timed (as a watch installs its
// handlers, and by each rearm since) made none: after such a test, as after
// the most, this costs nothing. Does nothing while no
// run is watched.
void rearm_after_test(Duration took) noexcept;

// Watches for the process ending under `recorder`'s run, whose running
// tests `slots` records, from construction to destruction, on the calling
// thread (which gets a SignalStack) and every other; test threads need a
// SignalStack of their own. One run at a time.
class AbnormalEndWatch {
 public:
  // `capture`, if any, writes out what it holds once the report is ended.
  AbnormalEndWatch(RunRecorder& recorder, const WorkerSlots& slots, std::size_t plan_size,
                   OutputCapture* capture = nullptr);
  AbnormalEndWatch(const AbnormalEndWatch&) = delete;
  AbnormalEndWatch& operator=(const AbnormalEndWatch&) = delete;
  ~AbnormalEndWatch();

  // What the handlers work with, all of it set up before they can run.
  struct Run {
    RunRecorder* recorder;
    const WorkerSlots* slots;
    std::span<UnfinishedTest> running_room;    // one per slot
    std::span<const TestEntry*> not_run_room;  // one per test of the plan
    OutputCapture* capture;
  };

 private:
  std::unique_ptr<UnfinishedTest[]> running_room_;
  std::unique_ptr<const TestEntry*[]> not_run_room_;
  Run run_;
  SignalStack stack_;
  struct sigaction previous_actions_[std::size(fatal_signals)];  // restored after
};

}  // namespace harness
