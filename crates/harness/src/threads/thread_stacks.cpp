// One mapping of stacks, each slot of it laid out from its lowest address as
// a guard page, the signal stack (if any), a guard page and the stack, which
// grows down towards that guard.
#include "threads/thread_stacks.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <limits>
#include <type_traits>

#include "run/abnormal_end.hpp"

namespace harness {
namespace {

// glibc's default stack size, from the stack limit, or 0.
std::size_t default_stack_size() noexcept {
  pthread_attr_t defaults;
  if (::pthread_attr_init(&defaults) != 0) return 0;
  std::size_t size = 0;
  if (::pthread_attr_getstacksize(&defaults, &size) != 0) size = 0;
  ::pthread_attr_destroy(&defaults);
  return size;
}

// Rounds up to a multiple of `page`: with 4096-byte pages, 5000 becomes 8192 and 8192 stays as it
// is.
std::size_t round_up(std::size_t size, std::size_t page) noexcept { return (size + page - 1) / page * page; }

// Never destroyed, having nothing to destroy.
static_assert(std::is_trivially_destructible_v<ThreadStacks>);
constinit ThreadStacks keepers_stacks;
constinit ThreadStacks tests_stacks;

}  // namespace

ThreadStacks* ThreadStacks::take(For of, std::size_t count) noexcept {
  ThreadStacks& stacks = of == For::keeper ? keepers_stacks : tests_stacks;
  // Acquire pairs with the release in give_back(), so the plain members the last holder wrote are
  // visible here. Whoever finds the flag already set leaves without touching them.
  if (stacks.taken_.exchange(true, std::memory_order_acquire)) return nullptr;
  // Mapping is tried once per process: a later take() gets the stacks of the first, whatever its
  // `count`, and a failure is not retried.
  if (!stacks.tried_) {
    stacks.tried_ = true;
    stacks.map(of == For::keeper ? 1 : count, of == For::tests);
  }
  if (stacks.count_ > 0) return &stacks;
  stacks.give_back();
  return nullptr;
}

void ThreadStacks::map(std::size_t count, bool with_signal_stacks) noexcept {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t stack = default_stack_size();
  if (count == 0 || page <= 0 || stack == 0) return;
  page_ = static_cast<std::size_t>(page);
  stack_ = round_up(stack, page_);
  signal_stacks_ = with_signal_stacks;
  slot_ = page_ + stack_ + (with_signal_stacks ? page_ + round_up(signal_stack_size, page_) : 0);
  // Dividing keeps the check itself from overflowing, as slot_ * count could.
  if (slot_ > std::numeric_limits<std::size_t>::max() / count) return;
  // Everything starts inaccessible; the loop opens only stacks and signal stacks, so the pages
  // left between them are the guards.
  void* mapped = ::mmap(nullptr, slot_ * count, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1,
                        0);
  if (mapped == MAP_FAILED) return;
  mapping_ = static_cast<char*>(mapped);
  for (std::size_t i = 0; i < count; ++i) {
    // operator[] needs the mapping and the sizes set above, but not count_, which does not yet
    // include this slot.
    const ThreadStack room = (*this)[i];
    const bool usable = ::mprotect(room.bottom, room.size, PROT_READ | PROT_WRITE) == 0 &&
                        (room.signal_stack.empty() ||
                         ::mprotect(room.signal_stack.data(), room.signal_stack.size(), PROT_READ | PROT_WRITE) == 0);
    // Stopping at the first failure keeps the usable slots contiguous from 0, so each index below
    // count_ is valid.
    if (!usable) break;
    count_ = i + 1;
  }
}

ThreadStack ThreadStacks::operator[](std::size_t i) const noexcept {
  char* const slot = mapping_ + i * slot_;
  if (!signal_stacks_) return {.bottom = slot + page_, .size = stack_, .signal_stack = {}};
  char* const signal_stack = slot + page_;
  // Undoes the sum in map(): what remains of a slot after the stack and two guard pages.
  const std::size_t signal_size = slot_ - stack_ - 2 * page_;
  return {.bottom = signal_stack + signal_size + page_, .size = stack_, .signal_stack = {signal_stack, signal_size}};
}

}  // namespace harness
