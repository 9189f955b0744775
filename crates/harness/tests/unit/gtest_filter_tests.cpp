// GoogleTest's filter syntax: globs, ':' lists, the negative list after the
// first '-', and the edge cases of empty parts, as GoogleTest reads them.
#include <gtest/gtest.h>

#include "select/gtest_filter.hpp"
#include "select/plan.hpp"

namespace harness_tests {
namespace {

struct GlobCase {
  std::string_view pattern;
  std::string_view name;
  bool matches;
};

TEST(GlobMatches, MatchesWholeNamesByteByByte) {
  const GlobCase cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "any.thing", true},
      {"*a", "", false},
      {"abc", "abc", true},
      {"abc", "ABC", false},   // case matters
      {"abc", "abcd", false},  // the whole name, not a prefix
      {"bcd", "abcd", false},  // nor a suffix
      {"a?c", "abc", true},
      {"a?c", "ac", false},  // '?' is exactly one byte
      {"a?c", "abbc", false},
      {"S?a", "S.a", true},
      {"*_fails", "parse_fails", true},
      {"*_fails", "parse_fails_not", false},
      {"S.*", "S.", true},
      {"S.*", "T.a", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbY", false},
      {"a*b*c", "acb", false},
      // A first attempt that fails must let the '*' take more: "*ab" on "aab".
      {"*ab", "aab", true},
      {"*a?", "bab", true},
      {"*a*b", "xaybzb", true},
      {"**", "x", true},
      {"*?", "", false},
      // Bytes, not characters: é is two bytes in UTF-8.
      {"?", "\xc3\xa9", false},
      {"??", "\xc3\xa9", true},
      {"*\xa9", "\xc3\xa9", true},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(harness::glob_matches(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
  }
}

// A matcher that retries every split of the name between the stars takes
// exponential time here and would never finish; one that resumes only from the
// last '*' answers at once.
TEST(GlobMatches, ManyStarsDoNotBacktrackExponentially) {
  std::string name(200, 'a');
  std::string pattern;
  for (int i = 0; i < 100; ++i) pattern += "a*";
  EXPECT_FALSE(harness::glob_matches(pattern + "b", name));
  EXPECT_TRUE(harness::glob_matches(pattern + "b", name + "b"));
  EXPECT_TRUE(harness::glob_matches("*a*a*a*a*a*a*a*a*a*a*a*a*", name));
  EXPECT_FALSE(harness::glob_matches("*a*a*a*a*a*a*a*a*a*a*a*a*b", name));
}

struct FilterCase {
  std::string_view filter;
  std::string_view full_name;
  bool selected;
};

TEST(GtestFilter, SelectsByPositiveThenNegativePatterns) {
  const FilterCase cases[] = {
      {"*", "suite.a", true},
      {"suite.a", "suite.a", true},
      {"suite.a", "suite.ab", false},
      {"*.a", "suite.a", true},
      {"suite.a:suite.b", "suite.b", true},
      {"suite.a:suite.b", "suite.c", false},
      // The negative patterns follow the first '-'.
      {"suite.*-suite.slow_*", "suite.slow_parse", false},
      {"suite.*-suite.slow_*", "suite.parse", true},
      {"suite.*-suite.a:suite.b", "suite.b", false},
      {"suite.*-suite.a:suite.b", "suite.c", true},
      {"other.*-suite.c", "suite.c", false},  // a positive pattern must match as well
      // An empty positive list before a '-' is "*".
      {"-suite.a", "suite.a", false},
      {"-suite.a", "suite.b", true},
      {"-", "suite.a", true},
      // Later '-' belong to the negative patterns: the negative pattern here is "*x-y".
      {"*-*x-y", "suite.x-y", false},
      {"*-*x-y", "suite.x", true},
      {"suite.a-b-c", "suite.a", true},
      // Without a '-' an empty filter, or an empty pattern, matches no name.
      {"", "suite.a", false},
      {":", "suite.a", false},
      {"suite.a:", "suite.a", true},
      {"suite.a:", "suite.b", false},
      // An empty negative list leaves everything the positive list selects.
      {"suite.*-", "suite.a", true},
      {"suite.*-:", "suite.a", true},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(harness::GtestFilter(c.filter).matches(c.full_name), c.selected)
        << "--gtest_filter=" << c.filter << " on " << c.full_name;
  }
}

// Which filters name tests, so that selecting none of them means they are gone.
TEST(GtestFilter, NamesTestsOnlyWithoutWildcards) {
  const std::pair<std::string_view, bool> cases[] = {
      {"suite.a", true},    {"suite.a:suite.b", true},
      {"suite.a:", true},   {"suite.a-suite.b", true},
      {"suite.*", false},   {"suite.a?", false},
      {"suite.a:*", false}, {"-suite.a", false},
      {"", false},          {":", false},
      {"*", false},         {"suite.a-*", true},
  };
  for (const auto& [filter, names] : cases) {
    EXPECT_EQ(harness::GtestFilter(filter).names_tests(), names) << "--gtest_filter=" << filter;
  }
}

// In the dialect an ignored test is disabled, DISABLED_NAME, in the name the
// filter matches as well: a filter on that name selects it, GoogleTest's
// "-*DISABLED_*" leaves it out, and its plain name no longer names it.
TEST(GtestFilter, AnIgnoredTestIsMatchedAsDisabled) {
  static constexpr harness::TestEntry tests[] = {
      harness::make_entry("plain", "t.cpp", 1, nullptr),
      harness::make_entry("slow", "t.cpp", 2, nullptr, {.ignored = true}),
      harness::make_entry("DISABLED_marked", "t.cpp", 3, nullptr, {.ignored = true}),
  };
  EXPECT_EQ(harness::gtest_test_name(tests[0]), "plain");
  EXPECT_EQ(harness::gtest_test_name(tests[1]), "DISABLED_slow");
  EXPECT_EQ(harness::gtest_test_name(tests[2]), "DISABLED_marked");  // the prefix once

  struct Case {
    std::string_view filter;
    std::vector<std::string_view> selected;
  };
  const Case cases[] = {
      {"*", {"plain", "slow", "DISABLED_marked"}},
      {"s.DISABLED_slow", {"slow"}},
      {"s.slow", {}},
      {"-*DISABLED_*", {"plain"}},
      {"s.DISABLED_*", {"slow", "DISABLED_marked"}},
      {"s.DISABLED_DISABLED_marked", {}},
  };
  for (const Case& c : cases) {
    const harness::Plan plan = harness::select_tests(
        tests, {.ignored = harness::IgnoredTests::Include, .gtest_filter = std::string(c.filter)}, "s");
    std::vector<std::string_view> selected;
    selected.reserve(plan.tests.size());
    for (const harness::PlannedTest& planned : plan.tests) selected.push_back(planned.test->name);
    EXPECT_EQ(selected, c.selected) << c.filter;
  }
}

}  // namespace
}  // namespace harness_tests
