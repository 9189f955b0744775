// Which tests a run reports, in which order, and which of them it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "command_line.hpp"
#include "harness/test_entry.hpp"

namespace harness {

struct PlannedTest {
  const TestEntry* test;
  bool run;  // false: reported as ignored without running
};

struct Plan {
  std::vector<PlannedTest> tests;  // registry order, or shuffled
  std::size_t filtered_out = 0;    // registry entries left out by the selection
  std::optional<std::uint64_t> shuffle_seed;
};

// Applies the filters, --skip, the ignored-test mode and then --partition to
// `tests`, keeping registry order. Shuffling is left to shuffle().
Plan select_tests(std::span<const TestEntry> tests, const Options& options);

// Puts the plan's tests in an order that depends only on `seed`, the same on
// every platform and standard library.
void shuffle(Plan& plan, std::uint64_t seed);

}  // namespace harness
