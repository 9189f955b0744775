// The running test on this thread and the failures its checks record.
#include "run/current_test.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "text/append.hpp"

namespace harness {
namespace {

// Constant initialised: a thread that runs no test pays nothing for it.
constinit thread_local TestContext* running = nullptr;

constinit DebugSettings debugging{};

}  // namespace

void set_debug_settings(const DebugSettings& settings) noexcept { debugging = settings; }

const DebugSettings& debug_settings() noexcept { return debugging; }

// Saves the context it hides before taking its place, so contexts nest as a stack through outer_.
// They must end on the thread that made them, innermost first, or the destructor would bring back
// the wrong one.
TestContext::TestContext(const TestEntry* test, bool breaks) noexcept : outer_(running), test_(test), breaks_(breaks) {
  running = this;
}

TestContext* running_test() noexcept { return running; }

void break_at_failure() noexcept {
  if (running != nullptr && running->breaks_) std::raise(SIGTRAP);
}

TestContext::~TestContext() { running = outer_; }

std::optional<Failure> TestContext::finish(std::optional<Failure> ended) {
  // Added last, so that a check recorded earlier in the body gives the location: "x" at a.cpp:3,
  // then an end "y" at a.cpp:9, become one failure at a.cpp:3 reading "x\na.cpp:9: y".
  if (ended) failures_.push_back(std::move(*ended));
  if (failures_.empty()) return std::nullopt;
  Failure failure = std::move(failures_.front());
  for (auto later = failures_.begin() + 1; later != failures_.end(); ++later) {
    append(failure.message, '\n', later->file, ':', later->line, ": ", later->message);
  }
  failures_.clear();
  // Applies to the merged failure, whichever came first. A time-out with no failure recorded has
  // already returned nothing above.
  if (timed_out_) failure.kind = FailureKind::TimedOut;
  return failure;
}

void record_failure(std::string message, const char* file, std::uint32_t line) {
  if (running == nullptr) [[unlikely]] {
    std::string text =
        "error: a check failed on a thread that is running no test; checks belong to the "
        "thread that runs the test\n";
    append(text, file, ':', line, ": ", message, '\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::abort();
  }
  // Comes after the null check, since add() needs a running test.
  break_at_failure();
  running->add({std::move(message), file, line});
}

}  // namespace harness
