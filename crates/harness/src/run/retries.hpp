// Retries (--retries): a test that fails is tried again, up to a number of
// times, and one that then passes is flaky. Both runners keep a test's tries
// here, so that the report shows the failures a passing try came after.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "run/events.hpp"

namespace harness {

struct Tries {
  std::vector<Failure> failed;  // the failures of the tries before the current one
  Duration earlier{};           // the time they took

  std::uint32_t count() const noexcept { return static_cast<std::uint32_t>(failed.size()) + 1; }
};

// Records a try that failed with `failure` after `duration`, and says whether
// another is due: fewer than `retries` retries so far, and the failure not
// an interruption of the run, which no retry should outlast.
bool retry_after(Tries& tries, const Failure& failure, Duration duration, std::uint32_t retries);

struct TriedTest {
  std::optional<Failure> failure;  // of the last try; nothing when it passed
  Tries tries;
};

// Runs `test` in this process (run_test) until it passes or its retries are spent.
TriedTest run_test_with_retries(const TestEntry& test, std::uint32_t retries);

}  // namespace harness
