// Stacks for the pool's threads, mapped by the pool rather than by
// pthread_create. Each stack of glibc's starts a thread with a mapping and a
// change of its protection, each of which waits for the address space's
// lock, as does every page fault of the threads already running: threads
// started one after another, each mapping its stack while the last ones
// fault theirs in, block each other, and a thread that blocks gives its CPU
// to the next one started, which then shares it for the rest of the run.
// And at its end a thread on a stack of glibc's gives part of it back, an
// madvise whose flush of the other CPUs' TLBs the join waits for. Stacks of
// the pool's own, mapped before its first thread starts and kept for the
// process's later pools, cost neither.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>

namespace harness {

// A thread's stack, for pthread_attr_setstack, and the room for its
// alternate signal stack, empty where it has none.
struct ThreadStack {
  char* bottom = nullptr;
  std::size_t size = 0;
  std::span<char> signal_stack;
};

// Stacks as large as glibc's default, each above a guard page, each with
// room for an alternate signal stack of signal_stack_size bytes above a
// guard page of its own where asked: one mapping, made at the first take()
// and never unmapped, as a test that calls exit() leaves threads running on
// them while static objects are destroyed. One pool at a time has them.
class ThreadStacks {
 public:
  enum class For : unsigned char { keeper, tests };  // one stack and no signal stack; signal stacks

  // The process's stacks `of` that kind, mapped at the first take, `count`
  // of them then; nullptr while another pool has them, or where none could
  // be mapped. Given back by give_back().
  static ThreadStacks* take(For of, std::size_t count) noexcept;
  void give_back() noexcept { taken_.store(false, std::memory_order_release); }

  std::size_t count() const noexcept { return count_; }
  ThreadStack operator[](std::size_t i) const noexcept;

 private:
  void map(std::size_t count, bool with_signal_stacks) noexcept;

  std::atomic<bool> taken_{false};
  bool tried_ = false;  // to map them
  char* mapping_ = nullptr;
  std::size_t count_ = 0;
  std::size_t page_ = 0;
  std::size_t slot_ = 0;   // the bytes of one stack, its signal stack and their guards
  std::size_t stack_ = 0;  // the bytes of one stack
  bool signal_stacks_ = false;
};

}  // namespace harness
