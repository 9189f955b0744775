// Selecting a run's tests from the registry, and shuffling them.
#include "select/plan.hpp"

#include <algorithm>
#include <utility>

#include "select/gtest_filter.hpp"
#include "select/tags.hpp"

namespace harness {
namespace {

// False for an empty list, so a caller that takes "no patterns" as "all tests" has to check that
// itself.
bool matches(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::ranges::any_of(patterns, [&](const std::string& pattern) {
    return exact ? name == pattern : name.contains(pattern);
  });
}

// SplitMix64: small, fast and fully specified, unlike the standard
// distributions, whose results differ between library implementations.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    // The unsigned sum wraps by definition, so the sequence is the same everywhere.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  // Uniform in [0, bound), by rejecting the values past the last whole multiple of bound.
  std::uint64_t below(std::uint64_t bound) {
    // `bound` must not be zero. For 10, UINT64_MAX % 10 is 5, so the top six values are drawn
    // again; among the rest each remainder is equally frequent.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value;
    do value = next();
    while (value >= limit);
    return value % bound;
  }

 private:
  std::uint64_t state_;
};

}  // namespace

Plan select_tests(std::span<const TestEntry* const> tests, const Selection& selection, std::string_view suite) {
  std::optional<GtestFilter> gtest_filter;
  if (selection.gtest_filter) gtest_filter.emplace(*selection.gtest_filter);
  // Kept outside the lambda so that its storage is reused from test to test.
  std::string full_name;  // "SUITE.NAME"
  const auto gtest_selects = [&](const TestEntry& test) {
    if (!gtest_filter) return true;
    full_name.assign(suite).append(1, '.');
    append_gtest_test_name(full_name, test);
    return gtest_filter->matches(full_name);
  };
  Plan plan;
  plan.tests.reserve(tests.size());
  std::size_t selected_index = 0;  // among the tests the filters select, for --partition
  for (const TestEntry* entry : tests) {
    const TestEntry& test = *entry;
    // A name filter or a filter tag is enough. Both lists must be empty to ask for everything, or
    // a run given only tags would take every test.
    const bool asked = (selection.filters.empty() && selection.filter_tags.empty()) ||
                       matches(test.name, selection.filters, selection.exact) ||
                       has_any_tag(test.tags, selection.filter_tags);
    // These conditions narrow the choice, so all must hold. Skips match by substring even when
    // `exact` is set.
    bool selected = asked && (selection.required_tags.empty() || has_any_tag(test.tags, selection.required_tags)) &&
                    !matches(test.name, selection.skips, false) && gtest_selects(test) &&
                    (selection.ignored != IgnoredTests::Only || test.ignored);
    if (selected && selection.partition) {
      const auto [k, n] = *selection.partition;
      // The index advances only for tests that passed the filters. With five of them and N = 2, K
      // = 1 takes indexes 0, 2 and 4, and K = 2 takes 1 and 3.
      selected = selected_index++ % n == k - 1;
    }
    if (!selected) {
      ++plan.filtered_out;
      continue;
    }
    // Under Skip an ignored test stays in the plan with `run` false, and is not counted as
    // filtered out.
    plan.tests.push_back({&test, !test.ignored || selection.ignored != IgnoredTests::Skip});
  }
  return plan;
}

Plan select_tests(std::span<const TestEntry> tests, const Selection& selection, std::string_view suite) {
  std::vector<const TestEntry*> entries;
  entries.reserve(tests.size());
  for (const TestEntry& test : tests) entries.push_back(&test);
  // The plan points at the caller's entries, not into this local vector, so `tests` must outlive
  // it.
  return select_tests(entries, selection, suite);
}

void shuffle(Plan& plan, std::uint64_t seed) {
  plan.shuffle_seed = seed;
  SplitMix64 random(seed);
  // Fisher-Yates from the back: position i - 1 swaps with one of 0 to i - 1, itself included, and
  // is then final. The result also depends on the incoming order, so a seed repeats a run only for
  // the same selection.
  for (std::size_t i = plan.tests.size(); i > 1; --i) {
    std::swap(plan.tests[i - 1], plan.tests[random.below(i)]);
  }
}

}  // namespace harness
