/*
 * Runs a test again while it fails, until it passes, ends in a way that is not retried, or has
 * used up its retries, setting each earlier failure aside.
 */
#include "run/retries.hpp"

#include "run/runner.hpp"

namespace harness {

bool retry_after(Tries& tries, const Failure& failure, Duration duration, std::uint32_t retries) {
  // With `retries` 2, the third failure finds two stored and is final.
  if (failure.kind == FailureKind::Interrupted || failure.kind == FailureKind::Skipped ||
      tries.failed.size() >= retries)
    return false;
  tries.failed.push_back(failure);
  tries.earlier += duration;
  return true;
}

TriedTest run_test_with_retries(const TestEntry& test, std::uint32_t retries) {
  TriedTest tried{run_test(test), {}};
  // Durations are measured by the caller, across all tries.
  while (tried.failure && retry_after(tried.tries, *tried.failure, Duration::zero(), retries)) {
    tried.failure = run_test(test);
  }
  return tried;
}

}  // namespace harness
