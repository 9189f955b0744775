// Which tests a run reports, in which order, and which of them it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/registry.hpp"

namespace harness {

enum class IgnoredTests : std::uint8_t {
  Skip,     // report them as ignored without running them
  Only,     // run only the ignored tests
  Include,  // run them with the others
};

// Which of the registry's tests a run is asked for. Every member has an
// initializer, so that designated initializers may leave any of them out.
struct Selection {
  std::vector<std::string> filters{};        // tests whose name contains any of them; all when empty
  bool exact = false;                        // filters must equal the name
  std::vector<std::string> filter_tags{};    // and tests that have any of these tags (FILTER tag:NAME)
  std::vector<std::string> required_tags{};  // of those, only tests that have any of these (--tag)
  std::vector<std::string> skips{};          // leave out tests whose name contains any of them
  IgnoredTests ignored = IgnoredTests::Skip;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> partition{};  // K of N, 1 <= K <= N
  std::optional<std::string> gtest_filter{};  // GoogleTest's POSITIVE[-NEGATIVE] on "SUITE.NAME"

  friend bool operator==(const Selection&, const Selection&) = default;
};

struct PlannedTest {
  const TestEntry* test;
  bool run;  // false: reported as ignored without running
};

struct Plan {
  std::vector<PlannedTest> tests;  // registry order, or shuffled
  std::size_t filtered_out = 0;    // registry entries left out by the selection
  std::optional<std::uint64_t> shuffle_seed;
};

// Applies the filters, the GoogleTest filter (on "SUITE.NAME", with `suite`
// the executable's name and an ignored test's NAME DISABLED_NAME), the skips, the ignored-test mode and then the
// partition to `tests`, keeping their order. Shuffling is left to shuffle().
Plan select_tests(std::span<const TestEntry* const> tests, const Selection& selection, std::string_view suite = {});
Plan select_tests(std::span<const TestEntry> tests, const Selection& selection, std::string_view suite = {});

// Puts the plan's tests in an order that depends only on `seed`, the same on
// every platform and standard library.
void shuffle(Plan& plan, std::uint64_t seed);

}  // namespace harness
